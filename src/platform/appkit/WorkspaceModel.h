#pragma once

// Control of the shared workspace: the running applications, the installed
// ones and their display names, and a record of every URL and application
// opened (so that a test can see that the privacy pane was asked for). All
// functions may be called on any thread.

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

namespace quilvaron::appkit {

class NSRunningApplication;

struct RunningApplicationSpec {
    QString bundleIdentifier;
    QString localizedName;
    QImage icon; // none when null
    int processIdentifier = 0;
};

struct OpenedApplication {
    QUrl url;
    bool createsNewApplicationInstance = false;
    bool activates = false;
};

class WorkspaceModel {
public:
    static void addRunningApplication(const RunningApplicationSpec& application);
    static void removeRunningApplication(int processIdentifier);

    // An installed application: its bundle identifier and the path of its bundle.
    static void addInstalledApplication(const QString& bundleIdentifier, const QString& path);
    // The file manager's display name for a path (else its last component).
    static void setDisplayName(const QString& path, const QString& displayName);

    // URLs asked for with openURL, in order, refused ones included.
    static QList<QUrl> openedURLs();
    // openURL answers false for this URL (exact text) / for every URL.
    static void refuseURL(const QString& url);
    static void setRefusesAllURLs(bool refuses);

    static QList<OpenedApplication> openedApplications();
    // Later openApplicationAtURL calls fail with an error of this description
    // (an empty text makes them succeed again).
    static void setApplicationOpeningFails(const QString& errorDescription);
    // Whether opening a file URL starts that program (off: only recorded).
    static void setStartsApplications(bool starts);

    // How often the system was asked (application by process identifier,
    // application location by bundle identifier).
    static int processLookups();
    static int applicationLocationLookups();

    static void reset();

    // Stand-in plumbing for NSWorkspace, NSRunningApplication and NSFileManager.
    static NSArray<NSRunningApplication> runningApplications();
    static std::shared_ptr<NSRunningApplication> runningApplication(int processIdentifier);
    static QString applicationPath(const QString& bundleIdentifier);
    static QString displayNameAtPath(const QString& path);
    static bool noteOpenedURL(const QUrl& url);
    // The error description when opening fails, else empty; starts the program when asked to.
    static QString noteOpenedApplication(const OpenedApplication& opened, int* processIdentifier);
};

} // namespace quilvaron::appkit
