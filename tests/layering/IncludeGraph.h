#pragma once

// The include graph of the source tree, and the two rules it must keep:
// a folder includes only from the folders beneath it, and no file includes
// itself through others.

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

namespace quilvaron::layering {

// Files by path relative to the tree's root ("src/audio/DspWorker.h"), each
// with the files it includes that resolve inside the tree.
using IncludeGraph = QMap<QString, QStringList>;

// Reads every .h and .cpp under root/src. An include resolves against the
// including file's folder first, then against the folders the build puts on
// every include path (src/platform and each product folder).
IncludeGraph readIncludeGraph(const QString& root);

// The folder a file belongs to, as the floor table names it: "foundation",
// "appkit", ... for src/platform/<layer>, "audio", "app", ... for src/<folder>;
// "program" for the executable's own main.
QString folderOf(const QString& path);

// Every include from one folder into another that the table does not allow,
// as "from -> to". Folders missing from the table may include nothing.
QStringList includesAboveFloor(const IncludeGraph& graph, const QMap<QString, QSet<QString>>& allowed);

// One circle of includes per strongly connected group of files, each written
// as "a -> b -> ... -> a".
QStringList includeCircles(const IncludeGraph& graph);

// The graph between the file pairs of each layer of src/platform: a pair
// ("src/platform/appkit/NSView") stands for its .h and .cpp, and only the
// includes between pairs of the same layer are kept.
IncludeGraph platformPairGraph(const IncludeGraph& graph);

} // namespace quilvaron::layering
