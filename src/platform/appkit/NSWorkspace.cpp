/*
 * Answers workspace calls by passing them to WorkspaceModel and wrapping the plain paths, pids and
 * failure texts it returns in NSURL, NSRunningApplication and NSError objects. Nothing is launched
 * here: opening a URL or an application hands the request to the model, whose reply decides the
 * result.
 */
#include "appkit/NSWorkspace.h"

#include "appkit/NSError.h"
#include "appkit/NSRunningApplication.h"
#include "appkit/NSURL.h"
#include "appkit/WorkspaceModel.h"

#include <QFileInfo>
#include <QThreadPool>

namespace quilvaron::appkit {

std::shared_ptr<NSWorkspaceOpenConfiguration> NSWorkspaceOpenConfiguration::configuration()
{
    return std::make_shared<NSWorkspaceOpenConfiguration>();
}

std::shared_ptr<NSWorkspace> NSWorkspace::sharedWorkspace()
{
    static const auto workspace = std::make_shared<NSWorkspace>();
    return workspace;
}

NSArray<NSRunningApplication> NSWorkspace::runningApplications() const
{
    return WorkspaceModel::runningApplications();
}

std::shared_ptr<NSURL> NSWorkspace::URLForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const
{
    const QString path = WorkspaceModel::applicationPath(bundleIdentifier);
    // The model's empty path means not installed, and becomes null rather than a URL with no path.
    return path.isEmpty() ? nullptr : NSURL::fileURLWithPath(path);
}

bool NSWorkspace::openURL(const std::shared_ptr<NSURL>& url)
{
    return url && WorkspaceModel::noteOpenedURL(url->toQUrl());
}

void NSWorkspace::openApplicationAtURL(const std::shared_ptr<NSURL>& url,
                                       const std::shared_ptr<NSWorkspaceOpenConfiguration>& configuration,
                                       OpenCompletion completionHandler)
{
    OpenedApplication opened;
    opened.url = url ? url->toQUrl() : QUrl();
    // A null configuration behaves like a default one: no new instance, but the application is
    // activated.
    opened.createsNewApplicationInstance = configuration && configuration->createsNewApplicationInstance();
    opened.activates = !configuration || configuration->activates();
    std::shared_ptr<NSRunningApplication> application;
    std::shared_ptr<NSError> error;
    int pid = 0;
    const QString failure = url ? WorkspaceModel::noteOpenedApplication(opened, &pid)
                                : QStringLiteral("The application could not be found.");
    // An empty failure text means success. The name is the file name up to its first dot, so
    // Notes.app gives Notes.
    if (failure.isEmpty())
        application = std::make_shared<NSRunningApplication>(QString(), QFileInfo(opened.url.toLocalFile()).baseName(),
                                                             nullptr, pid);
    else
        error = NSError::errorWithDomain(NSCocoaErrorDomain, 4, failure);
    if (!completionHandler)
        return;
    // The handler runs on Qt's global thread pool, not the caller's thread, with exactly one of
    // its two arguments set. The lambda holds copies, so they outlive this call.
    QThreadPool::globalInstance()->start([completionHandler, application, error] { completionHandler(application, error); });
}

} // namespace quilvaron::appkit
