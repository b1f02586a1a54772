#pragma once

#include "updates/KeyValueObserving.h"

#include "appkit/NSError.h"

#include <memory>

namespace quilvaron::updates {

// The framework's updater: reads the feed (its address from the bundle's
// settings), compares the newest version with the application's, and shows
// the result in its own window. Its can-check state is observable under
// canCheckForUpdatesKeyPath(): true once started and while no check runs.
// Scheduled checks run only while the automatic-check flag is on. It never
// downloads or runs code: the Download button opens the link in the
// system's handler. Made by StandardUpdaterController. GUI thread.
class Updater : public NSKeyValueObservable {
public:
    Updater();
    ~Updater() override;

    static QString canCheckForUpdatesKeyPath();

    bool canCheckForUpdates() const;
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool automatic);

    // Starts the updater (once); the scheduled checks begin if the flag is on.
    bool startUpdater(std::shared_ptr<appkit::NSError>* error);
    // A check the user asked for: its result always shows in the window.
    // Ignored while a check runs or before the updater has started.
    void checkForUpdates();

    // Stand-in plumbing: the schedule's check, which shows the window only
    // for a new version; false when none was started.
    bool checkInBackground();
    bool isCheckScheduled() const;

protected:
    QVariant valueForKey(const QString& key) const override;

private:
    struct Private;
    bool beginCheck(bool userInitiated);
    void finishCheck(const QString& title, const QString& message, const QUrl& notes, const QUrl& download,
                     bool show);
    void applySchedule();

    std::unique_ptr<Private> d;
};

} // namespace quilvaron::updates
