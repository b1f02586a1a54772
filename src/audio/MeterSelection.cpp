/*
 * Decides which processes are metered and which record speaks for each application, with
 * applicationKey() as the shared notion of an application. chooseMeteredProcesses() groups by that
 * key, ranks the groups and fills the slots. representApplications() folds the levels of a group
 * into one record and marks the others inaudible, which lets playingSummary() list an application
 * once. No state is kept between calls apart from two constant tables, and names missing from the
 * records are looked up through AudioProcessProbe.
 */
#include "MeterSelection.h"

#include "AudioProcessProbe.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace quilvaron {

namespace {

constexpr int kUnnamedRank = 3;
constexpr float kAudibleDb = -80.0f;

const QStringList& appleMediaApplications()
{
    static const QStringList ids{
        QStringLiteral("com.apple.Music"),   QStringLiteral("com.apple.iTunes"),
        QStringLiteral("com.apple.TV"),      QStringLiteral("com.apple.podcasts"),
        QStringLiteral("com.apple.QuickTimePlayerX"), QStringLiteral("com.apple.Safari"),
    };
    return ids;
}

// One application while it is being ranked. The starting values are the worst possible, so the
// first process replaces them through std::min.
struct MeterAppGroup {
    QList<uint> processes;
    int priority = kUnnamedRank;
    bool hasName = false;
    uint lowest = 0xFFFFFFFFu;
};

} // namespace

// "org.example.player.helper.gpu" gives "org.example.player". A match at position 0 is not cut,
// because the key would be empty.
QString applicationKey(const QString& bundleId)
{
    const qsizetype helper = bundleId.indexOf(QLatin1String(".helper"), 0, Qt::CaseInsensitive);
    return helper >= 1 ? bundleId.left(helper) : bundleId;
}

int meterRank(const QString& bundleId)
{
    if (!bundleId.startsWith(QLatin1String("com.apple."), Qt::CaseSensitive))
        return 0;
    return appleMediaApplications().contains(bundleId, Qt::CaseSensitive) ? 1 : 2;
}

MeterChoice chooseMeteredProcesses(const QList<AudioProcess>& processes, int slotCount)
{
    QHash<QString, MeterAppGroup> groups;
    QStringList keys;
    for (const AudioProcess& process : processes) {
        if (process.bundleId.isEmpty())
            continue;
        const QString key = applicationKey(process.bundleId);
        // Must be asked before groups[key], which inserts the missing entry.
        if (!groups.contains(key))
            keys.append(key);
        MeterAppGroup& group = groups[key];
        group.processes.append(process.objectId);
        group.priority = std::min(group.priority, meterRank(process.bundleId));
        if (!process.name.isEmpty())
            group.hasName = true;
        group.lowest = std::min(group.lowest, process.objectId);
    }
    // One named process is enough to name the group. Otherwise the key is looked up, and a group
    // without any name drops to rank 3 even if its identifier had earned 0.
    for (const QString& key : std::as_const(keys)) {
        MeterAppGroup& group = groups[key];
        if (group.hasName)
            continue;
        if (!AudioProcessProbe::appNameForBundleId(key).isEmpty())
            group.hasName = true;
        else
            group.priority = kUnnamedRank;
    }
    // Object identifiers settle equal ranks, so the choice does not hinge on the order in which
    // the processes were listed.
    std::sort(keys.begin(), keys.end(), [&](const QString& a, const QString& b) {
        const MeterAppGroup& left = groups[a];
        const MeterAppGroup& right = groups[b];
        if (left.priority != right.priority)
            return left.priority < right.priority;
        return left.lowest < right.lowest;
    });

    MeterChoice choice;
    for (const QString& key : std::as_const(keys)) {
        QList<uint> ids = groups[key].processes;
        std::sort(ids.begin(), ids.end());
        // An application that does not fit is passed over, but smaller ones after it may still get
        // in. With 4 slots and groups of 3, 2 and 1, the first and third are taken and the second
        // is skipped.
        if (choice.processes.size() + ids.size() > slotCount) {
            choice.skipped.append(key);
            continue;
        }
        choice.processes.append(ids);
        choice.labels.append(QStringLiteral("%1(%2)").arg(key).arg(ids.size()));
    }
    return choice;
}

QList<AudioProcess> representApplications(QList<AudioProcess> processes)
{
    // Levels are gathered from unnamed processes too, and before any record is rewritten below.
    QHash<QString, float> loudest;
    for (const AudioProcess& process : std::as_const(processes)) {
        if (process.bundleId.isEmpty())
            continue;
        const QString key = applicationKey(process.bundleId);
        const auto found = loudest.find(key);
        if (found == loudest.end())
            loudest.insert(key, process.levelDb);
        else
            *found = std::max(*found, process.levelDb);
    }

    // Index of each key's representative.
    QHash<QString, qsizetype> representative;
    // The first named record stands for its key until a named record whose identifier is the key
    // itself turns up; that one then stays.
    for (qsizetype i = 0; i < processes.size(); ++i) {
        const AudioProcess& process = processes[i];
        if (process.bundleId.isEmpty() || process.name.isEmpty())
            continue;
        const QString key = applicationKey(process.bundleId);
        const auto found = representative.find(key);
        if (found == representative.end())
            representative.insert(key, i);
        else if (process.bundleId == key && processes[*found].bundleId != key)
            *found = i; // the main process replaces a helper
    }
    // Handles applications whose processes all lack a name. If the key has a known name, the
    // process with the lowest object identifier stands in; if not, the application gets no
    // representative and all its records end up inaudible.
    for (auto key = loudest.cbegin(); key != loudest.cend(); ++key) {
        if (representative.contains(key.key()) || AudioProcessProbe::appNameForBundleId(key.key()).isEmpty())
            continue;
        qsizetype lowest = -1;
        for (qsizetype i = 0; i < processes.size(); ++i) {
            const AudioProcess& process = processes[i];
            if (process.bundleId.isEmpty() || applicationKey(process.bundleId) != key.key())
                continue;
            if (lowest < 0 || process.objectId < processes[lowest].objectId)
                lowest = i;
        }
        if (lowest >= 0)
            representative.insert(key.key(), lowest);
    }

    // Turns "Player Helper (Renderer)" into "Player". The word boundary leaves a name such as
    // "Player Helpers" alone.
    static const QRegularExpression helperSuffix(QStringLiteral("\\s+Helper\\b.*$"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QList<bool> represents(processes.size(), false);
    for (auto entry = representative.cbegin(); entry != representative.cend(); ++entry) {
        AudioProcess& record = processes[entry.value()];
        const QString& key = entry.key();
        represents[entry.value()] = true;
        record.levelDb = loudest.value(key, record.levelDb);
        // The folded level decides, so a silent main process counts as audible when one of its
        // helpers is playing. Exactly -80 dB does not.
        record.audible = record.levelDb > kAudibleDb;
        if (record.name.isEmpty())
            record.name = AudioProcessProbe::appNameForBundleId(key);
        if (record.bundleId != key) {
            record.name.remove(helperSuffix);
            record.bundleId = key;
        }
    }
    // Also reaches records without a bundle identifier, which never belong to a group.
    for (qsizetype i = 0; i < processes.size(); ++i) {
        if (!represents[i])
            processes[i].audible = false;
    }
    return processes;
}

// Works on its own copy, so filtering and sorting leave the caller's list as it was. Records with
// equal levels may come out in either order.
QString playingSummary(QList<AudioProcess> processes)
{
    processes.removeIf([](const AudioProcess& process) { return process.name.isEmpty() || !process.audible; });
    std::sort(processes.begin(), processes.end(),
              [](const AudioProcess& a, const AudioProcess& b) { return a.levelDb > b.levelDb; });
    QStringList entries;
    for (const AudioProcess& process : std::as_const(processes))
        entries.append(QStringLiteral("%1 %2 dB").arg(process.name).arg(double(process.levelDb), 0, 'f', 1));
    return entries.isEmpty() ? QStringLiteral("(nothing)") : entries.join(QStringLiteral(", "));
}

} // namespace quilvaron
