/*
 * Reads the quoted includes below src/ into a graph from file to included files, and answers
 * layering questions about it. readIncludeGraph() makes the graph with paths relative to the root,
 * and the other functions work on those strings without touching the disk. folderOf() maps a path
 * to its layer, which includesAboveFloor() compares with the allowed layers. includeCircles()
 * finds loops, and platformPairGraph() merges headers with their sources into a graph of the same
 * type, so it can be searched for loops too.
 */
#include "IncludeGraph.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

namespace quilvaron::layering {

namespace {

// The order matters: if two roots hold a file of the same name, the earlier root wins.
const QStringList kIncludeRoots = {
    QStringLiteral("src/platform"), QStringLiteral("src/app"),     QStringLiteral("src/audio"),
    QStringLiteral("src/dsp"),      QStringLiteral("src/render"),  QStringLiteral("src/surface"),
    QStringLiteral("src/welcome"),
};

QString resolve(const QSet<QString>& files, const QString& from, const QString& include)
{
    // The including file's own folder is tried before the roots, as compilers do for quoted
    // includes. cleanPath() folds any ".." so that the result can match a path in the set.
    QStringList candidates{QDir::cleanPath(QFileInfo(from).path() + QLatin1Char('/') + include)};
    for (const QString& root : kIncludeRoots)
        candidates << QDir::cleanPath(root + QLatin1Char('/') + include);
    for (const QString& candidate : candidates)
        if (files.contains(candidate))
            return candidate;
    // An empty result means the include is not a file of this tree, such as a library header, and
    // the caller drops it.
    return {};
}

} // namespace

IncludeGraph readIncludeGraph(const QString& root)
{
    const QDir rootDir(root);
    QSet<QString> files;
    QDirIterator it(rootDir.filePath(QStringLiteral("src")), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.insert(rootDir.relativeFilePath(it.next()));

    // Angle-bracket includes do not match. The multiline option lets ^ match at each line start,
    // and the raw string needs its own delimiter because the pattern contains a bracket followed
    // by a quote.
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"),
                                                QRegularExpression::MultilineOption);
    IncludeGraph graph;
    for (const QString& file : std::as_const(files)) {
        QFile source(rootDir.filePath(file));
        if (!source.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(source.readAll());
        // Looking the file up creates its entry, so a file without includes is still a node. The
        // reference stays valid because nothing else is inserted during this pass.
        QStringList& edges = graph[file];
        for (auto match = includeLine.globalMatch(text); match.hasNext();) {
            const QString target = resolve(files, file, match.next().captured(1));
            if (!target.isEmpty() && target != file)
                edges << target;
        }
    }
    return graph;
}

QString folderOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 3 || parts[0] != QLatin1String("src"))
        return {};
    // Each platform subfolder is a layer of its own: src/platform/x/a.cpp gives "x". A file
    // directly in src/platform has no subfolder and gives an empty name.
    if (parts[1] == QLatin1String("platform"))
        return parts.size() > 3 ? parts[2] : QString();
    // main.cpp gets a layer apart from the rest of app, so it can be allowed includes that app
    // itself is not.
    if (parts[1] == QLatin1String("app") && parts.size() == 3 && parts[2] == QLatin1String("main.cpp"))
        return QStringLiteral("program");
    return parts[1];
}

QStringList includesAboveFloor(const IncludeGraph& graph, const QMap<QString, QSet<QString>>& allowed)
{
    QSet<QString> found;
    for (auto it = graph.cbegin(); it != graph.cend(); ++it) {
        const QString from = folderOf(it.key());
        for (const QString& target : it.value()) {
            const QString to = folderOf(target);
            // A layer missing from the map gets an empty set, so all its includes of other layers
            // are reported.
            if (to != from && !allowed.value(from).contains(to))
                found.insert(QStringLiteral("%1 -> %2 (%3 includes %4)").arg(from, to, it.key(), target));
        }
    }
    // A set has no fixed order, so the lines are sorted to give the same report on each run.
    QStringList sorted(found.cbegin(), found.cend());
    sorted.sort();
    return sorted;
}

QStringList includeCircles(const IncludeGraph& graph)
{
    // Tarjan's strongly connected components; a group of more than one file
    // holds a circle, which is then walked from its first file to be shown.
    QMap<QString, int> index, low;
    QStringList stack;
    QSet<QString> onStack;
    int next = 0;
    QStringList circles;

    // The shortest way round from the group's first file back to itself.
    const auto circleWithin = [&](const QSet<QString>& group) {
        // Starting from the smallest name makes the starting file independent of where the search
        // entered the group.
        const QString first = *std::min_element(group.cbegin(), group.cend());
        QMap<QString, QString> cameFrom;
        QStringList frontier{first};
        // The first file is not marked as reached at the start, so finding it again closes the
        // circle and ends the loop. In a strongly connected group that must happen.
        while (!frontier.isEmpty() && !cameFrom.contains(first)) {
            QStringList reached;
            for (const QString& file : std::as_const(frontier))
                for (const QString& target : graph.value(file))
                    if (group.contains(target) && !cameFrom.contains(target)) {
                        cameFrom[target] = file;
                        reached << target;
                    }
            frontier = reached;
        }
        QStringList path{first};
        // Walks the links backwards. For a -> b -> c -> a it prepends c and then b, and the line
        // after the loop puts a in front again.
        for (QString file = cameFrom.value(first); file != first; file = cameFrom.value(file))
            path.prepend(file);
        path.prepend(first);
        return path.join(QStringLiteral(" -> "));
    };

    // A lambda cannot name itself, so the recursion goes through a std::function captured by
    // reference.
    std::function<void(const QString&)> visit = [&](const QString& file) {
        index[file] = low[file] = next++;
        stack << file;
        onStack.insert(file);
        for (const QString& target : graph.value(file)) {
            if (!index.contains(target)) {
                visit(target);
                low[file] = std::min(low[file], low[target]);
            } else if (onStack.contains(target)) {
                low[file] = std::min(low[file], index[target]);
            }
        }
        // A lower value means an earlier file on the stack can be reached, so this file stays
        // there until that one closes the group. With a -> b -> a, b has index 1 but low 0, and a
        // collects both.
        if (low[file] != index[file])
            return;
        QSet<QString> group;
        QString member;
        do {
            member = stack.takeLast();
            onStack.remove(member);
            group.insert(member);
        } while (member != file);
        if (group.size() > 1)
            circles << circleWithin(group);
    };

    for (auto it = graph.cbegin(); it != graph.cend(); ++it)
        if (!index.contains(it.key()))
            visit(it.key());
    circles.sort();
    return circles;
}

IncludeGraph platformPairGraph(const IncludeGraph& graph)
{
    // Cuts the extension, so a.h and a.cpp share one name and become one node.
    const auto pairOf = [](const QString& file) { return file.left(file.lastIndexOf(QLatin1Char('.'))); };
    IncludeGraph pairs;
    for (auto it = graph.cbegin(); it != graph.cend(); ++it) {
        if (!it.key().startsWith(QLatin1String("src/platform/")))
            continue;
        const QString from = pairOf(it.key());
        // The header and the source both reach this entry, so the second adds to the edges of the
        // first.
        QStringList& edges = pairs[from];
        for (const QString& target : it.value()) {
            const QString to = pairOf(target);
            // A source including its own header is no edge, nor is an include that leaves the
            // platform folder. If a.cpp includes b.h and b.cpp includes a.h, the files form no
            // circle, but the pairs a and b do.
            if (to != from && folderOf(target) == folderOf(it.key()) && !edges.contains(to))
                edges << to;
        }
    }
    return pairs;
}

} // namespace quilvaron::layering
