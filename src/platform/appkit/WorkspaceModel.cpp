/*
 * Keeps one process-wide record of running applications, installed paths, display names and
 * opening behaviour, and answers lookups from it. Setters and the note functions write to a single
 * shared state and the queries read it back, all under one mutex, so calls may come from several
 * threads. Lists are returned by value, so a caller walks a snapshot that later changes don't
 * touch. Only noting an opened application can reach beyond the record, by starting a real
 * program.
 */
#include "appkit/WorkspaceModel.h"

#include "appkit/NSImage.h"
#include "appkit/NSRunningApplication.h"

#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QSet>

#include <algorithm>
#include <mutex>

namespace quilvaron::appkit {
namespace {

// The mutex guards every other field. It is not recursive, so code that holds it must not call
// another WorkspaceModel function.
struct WorkspaceState {
    std::mutex mutex;
    NSArray<NSRunningApplication> running;
    QHash<QString, QString> installed;
    QHash<QString, QString> displayNames;
    QList<QUrl> openedURLs;
    QSet<QString> refused;
    bool refusesAll = false;
    QList<OpenedApplication> openedApplications;
    QString openingError;
    bool startsApplications = false;
    int processLookups = 0;
    int locationLookups = 0;
};

// Built on first use, which the language makes thread-safe, so it is ready even for a caller that
// runs during static initialisation.
WorkspaceState& state()
{
    static WorkspaceState s;
    return s;
}

} // namespace

void WorkspaceModel::addRunningApplication(const RunningApplicationSpec& application)
{
    // Both objects are made before the lock is taken, which keeps the critical section down to the
    // append. Identifiers are not checked for duplicates: a lookup finds the entry added first, a
    // removal drops all that match.
    auto icon = application.icon.isNull() ? nullptr : std::make_shared<NSImage>(application.icon);
    auto app = std::make_shared<NSRunningApplication>(application.bundleIdentifier, application.localizedName,
                                                      std::move(icon), application.processIdentifier);
    std::lock_guard lock(state().mutex);
    state().running.push_back(std::move(app));
}

void WorkspaceModel::removeRunningApplication(int processIdentifier)
{
    std::lock_guard lock(state().mutex);
    auto& list = state().running;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [processIdentifier](const auto& a) { return a->processIdentifier() == processIdentifier; }),
               list.end());
}

void WorkspaceModel::addInstalledApplication(const QString& bundleIdentifier, const QString& path)
{
    std::lock_guard lock(state().mutex);
    state().installed.insert(bundleIdentifier, path);
}

void WorkspaceModel::setDisplayName(const QString& path, const QString& displayName)
{
    std::lock_guard lock(state().mutex);
    // The path is kept exactly as given, so "/A" and "/A/" are separate keys.
    state().displayNames.insert(path, displayName);
}

QList<QUrl> WorkspaceModel::openedURLs()
{
    std::lock_guard lock(state().mutex);
    return state().openedURLs;
}

void WorkspaceModel::refuseURL(const QString& url)
{
    std::lock_guard lock(state().mutex);
    state().refused.insert(url);
}

void WorkspaceModel::setRefusesAllURLs(bool refuses)
{
    std::lock_guard lock(state().mutex);
    state().refusesAll = refuses;
}

QList<OpenedApplication> WorkspaceModel::openedApplications()
{
    std::lock_guard lock(state().mutex);
    return state().openedApplications;
}

void WorkspaceModel::setApplicationOpeningFails(const QString& errorDescription)
{
    std::lock_guard lock(state().mutex);
    state().openingError = errorDescription;
}

void WorkspaceModel::setStartsApplications(bool starts)
{
    std::lock_guard lock(state().mutex);
    state().startsApplications = starts;
}

int WorkspaceModel::processLookups()
{
    std::lock_guard lock(state().mutex);
    return state().processLookups;
}

int WorkspaceModel::applicationLocationLookups()
{
    std::lock_guard lock(state().mutex);
    return state().locationLookups;
}

void WorkspaceModel::reset()
{
    // Declared ahead of the guard because locals are destroyed in reverse order: the mutex is
    // unlocked first, then the applications go. A destructor that called back into the model would
    // otherwise deadlock.
    NSArray<NSRunningApplication> gone; // released outside the lock
    std::lock_guard lock(state().mutex);
    WorkspaceState& s = state();
    gone.swap(s.running);
    s.installed.clear();
    s.displayNames.clear();
    s.openedURLs.clear();
    s.refused.clear();
    s.refusesAll = false;
    s.openedApplications.clear();
    s.openingError.clear();
    s.startsApplications = false;
    s.processLookups = s.locationLookups = 0;
}

NSArray<NSRunningApplication> WorkspaceModel::runningApplications()
{
    std::lock_guard lock(state().mutex);
    return state().running;
}

std::shared_ptr<NSRunningApplication> WorkspaceModel::runningApplication(int processIdentifier)
{
    std::lock_guard lock(state().mutex);
    // Counted before the search, so a miss counts as well.
    ++state().processLookups;
    for (const auto& app : state().running)
        if (app->processIdentifier() == processIdentifier)
            return app;
    return nullptr;
}

std::shared_ptr<NSRunningApplication> NSRunningApplication::runningApplicationWithProcessIdentifier(int pid)
{
    return WorkspaceModel::runningApplication(pid);
}

QString WorkspaceModel::applicationPath(const QString& bundleIdentifier)
{
    std::lock_guard lock(state().mutex);
    ++state().locationLookups;
    return state().installed.value(bundleIdentifier);
}

QString WorkspaceModel::displayNameAtPath(const QString& path)
{
    std::lock_guard lock(state().mutex);
    const auto it = state().displayNames.constFind(path);
    if (it != state().displayNames.constEnd())
        return it.value();
    // Without the trimming a trailing slash would give an empty file name: "/Apps/Foo.app/"
    // becomes "/Apps/Foo.app" and yields "Foo.app". The size check keeps a lone "/" from being cut
    // to nothing.
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return QFileInfo(trimmed).fileName();
}

bool WorkspaceModel::noteOpenedURL(const QUrl& url)
{
    std::lock_guard lock(state().mutex);
    state().openedURLs.append(url);
    // The refused text may be written in either form: for a path holding "a%20b", an entry with
    // "%20" matches the encoded text and one with a plain space matches the readable text.
    return !state().refusesAll && !state().refused.contains(url.toString(QUrl::FullyEncoded))
        && !state().refused.contains(url.toString());
}

QString WorkspaceModel::noteOpenedApplication(const OpenedApplication& opened, int* processIdentifier)
{
    // Copied out under the lock so that the launch below runs without it and a slow start does not
    // hold up other threads.
    bool starts = false;
    {
        std::lock_guard lock(state().mutex);
        state().openedApplications.append(opened);
        // A set error wins over starting: the request is already recorded, but no program runs.
        if (!state().openingError.isEmpty())
            return state().openingError;
        starts = state().startsApplications;
    }
    // Recording alone counts as success, so the empty text is returned and the caller's process
    // identifier stays untouched.
    if (!starts || !opened.url.isLocalFile())
        return {};
    qint64 pid = 0;
    if (!QProcess::startDetached(opened.url.toLocalFile(), {}, QString(), &pid))
        return QStringLiteral("The application \u201c%1\u201d could not be launched.")
            .arg(QFileInfo(opened.url.toLocalFile()).fileName());
    // Written only after a successful start; the pointer may be null when the caller has no use
    // for the identifier.
    if (processIdentifier)
        *processIdentifier = int(pid);
    return {};
}

} // namespace quilvaron::appkit
