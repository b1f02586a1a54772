#pragma once

// Control of the update framework stand-in, for tests and development runs:
// the feed address in place of the bundle's, how long a feed may stay
// silent, the framework keeping hold of observers, the scheduled checks, and
// the framework's window (read and pressed). GUI thread.

#include <QString>
#include <QUrl>

#include <optional>

namespace quilvaron::updates {

class UpdatesModel {
public:
    // The feed address for later checks; std::nullopt returns to the
    // bundle's (the build setting's) address.
    static void setFeedAddress(std::optional<QString> address);
    // A feed that sends nothing for this long ends the check with an error.
    static void setFeedTimeout(int milliseconds);

    // While on, the framework keeps a strong reference to every observer
    // registered, as it would while a notification is under way, until
    // releaseObservers().
    static void setRetainsObservers(bool retains);
    static void releaseObservers();

    // Runs the check of every updater whose schedule is on, as if its time
    // had come; the number started.
    static int runScheduledChecks();

    static int checksStarted();
    static int scheduledChecksStarted();

    // The framework's window.
    static bool windowShown();
    static QString windowTitle();
    static QString windowMessage();
    static QUrl windowReleaseNotesLink();
    static QUrl windowDownloadLink();
    static void pressDownload();
    static void pressReleaseNotes();
    static void closeWindow();

    // No window, the bundle's feed, the default timeout, no held observers,
    // no counts.
    static void reset();
};

} // namespace quilvaron::updates
