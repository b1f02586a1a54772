/*
 * Carries out update checks, one at a time. A timer tick or a direct call reaches beginCheck,
 * which requests the feed and returns at once; the reply's finished handler later parses it,
 * compares versions and hands title, text and links to finishCheck. That step shows the shared
 * window if asked and ends the busy state. No check begins before startUpdater, and observers are
 * told when starting, beginning or ending changes whether one is possible. The timeout, window and
 * counters live in the process-wide UpdatesState.
 */
#include "updates/Updater.h"

#include "UpdateWindow.h"
#include "UpdatesState.h"
#include "updates/Appcast.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace quilvaron::updates {

// How often scheduled checks run while the automatic-check flag is on.
constexpr int kScheduleIntervalMs = 24 * 60 * 60 * 1000;

struct Updater::Private {
    bool started = false;
    bool automatic = false;
    bool checking = false;
    QNetworkAccessManager network;
    QPointer<QNetworkReply> reply;
    QTimer schedule;
};

Updater::Updater()
    : d(std::make_unique<Private>())
{
    d->schedule.setInterval(kScheduleIntervalMs);
    // The network manager is the context object, so this connection goes when Private is destroyed
    // and the captured pointer is not used after that.
    QObject::connect(&d->schedule, &QTimer::timeout, &d->network, [this] { checkInBackground(); });
}

Updater::~Updater()
{
    if (d->reply) {
        // abort() emits finished at once; with the handler still connected it would run
        // finishCheck, and so notify observers, from inside the destructor.
        d->reply->disconnect();
        d->reply->abort();
    }
}

QString Updater::canCheckForUpdatesKeyPath()
{
    return QStringLiteral("canCheckForUpdates");
}

bool Updater::canCheckForUpdates() const
{
    return d->started && !d->checking;
}

bool Updater::automaticallyChecksForUpdates() const
{
    return d->automatic;
}

void Updater::setAutomaticallyChecksForUpdates(bool automatic)
{
    d->automatic = automatic;
    applySchedule();
}

bool Updater::isCheckScheduled() const
{
    return d->schedule.isActive();
}

bool Updater::startUpdater(std::shared_ptr<appkit::NSError>* error)
{
    if (error)
        error->reset();
    if (d->started)
        return true;
    // Set before the steps below, since both applySchedule and an observer asking
    // canCheckForUpdates read it.
    d->started = true;
    // The list holds weak pointers, so it does not keep an updater alive.
    updatesState().updaters.push_back(std::static_pointer_cast<Updater>(self<foundation::NSObject>()));
    applySchedule();
    didChangeValueForKey(canCheckForUpdatesKeyPath());
    return true;
}

void Updater::applySchedule()
{
    if (d->started && d->automatic) {
        // Starting a running timer would restart its interval, so setting the flag again must not
        // postpone the next check.
        if (!d->schedule.isActive())
            d->schedule.start();
    } else {
        d->schedule.stop();
    }
}

void Updater::checkForUpdates()
{
    beginCheck(true);
}

bool Updater::checkInBackground()
{
    return beginCheck(false);
}

QVariant Updater::valueForKey(const QString& key) const
{
    if (key == canCheckForUpdatesKeyPath())
        return canCheckForUpdates();
    return {};
}

bool Updater::beginCheck(bool userInitiated)
{
    if (!canCheckForUpdates())
        return false;
    UpdatesState& state = updatesState();
    // Counted before the address is known, so a check that finds no feed counts too, while a
    // refused one does not.
    ++(userInitiated ? state.checksStarted : state.scheduledChecksStarted);
    const QString appName = QCoreApplication::applicationName();
    const QString address = feedAddress();
    if (address.isEmpty()) {
        // Ends within this call: checking was not set, so finishCheck sends no notification, and a
        // scheduled check passes silently.
        finishCheck(QStringLiteral("No update feed is configured"),
                    QStringLiteral("This build of %1 names no update feed, so it cannot look for new versions.")
                        .arg(appName),
                    {}, {}, userInitiated);
        return true;
    }

    d->checking = true;
    didChangeValueForKey(canCheckForUpdatesKeyPath());

    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(state.feedTimeoutMs);
    d->reply = d->network.get(request);
    QNetworkReply* reply = d->reply;
    QObject::connect(reply, &QNetworkReply::finished, &d->network, [this, reply, userInitiated, appName] {
        // The reply is emitting this signal, so it is deleted later and stays readable below.
        reply->deleteLater();
        d->reply = nullptr;
        if (reply->error() != QNetworkReply::NoError) {
            // A transfer timeout aborts the request, which Qt can report as a cancelled operation.
            const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError
                || reply->error() == QNetworkReply::TimeoutError;
            finishCheck(QStringLiteral("Update check failed"),
                        timedOut ? QStringLiteral("The update feed did not answer in time.")
                                 : QStringLiteral("The update feed could not be read: %1").arg(reply->errorString()),
                        {}, {}, userInitiated);
            return;
        }
        QString error;
        const std::optional<QList<AppcastItem>> items = parseAppcast(reply->readAll(), &error);
        if (!items) {
            finishCheck(QStringLiteral("Update check failed"), error, {}, {}, userInitiated);
            return;
        }
        const QString current = QCoreApplication::applicationVersion();
        const AppcastItem* newest = newestItem(*items);
        // An empty feed, an equal version and an older one all count as up to date.
        if (!newest || compareVersions(newest->version, current) <= 0) {
            finishCheck(QStringLiteral("You're up to date"),
                        QStringLiteral("%1 %2 is the newest version available.").arg(appName, current), {}, {},
                        userInitiated);
            return;
        }
        QString message = QStringLiteral("You have %1.").arg(current);
        if (!newest->description.isEmpty())
            message += QStringLiteral("\n\n") + newest->description;
        finishCheck(QStringLiteral("%1 %2 is available").arg(appName, newest->shortVersion), message,
                    newest->releaseNotesLink, newest->downloadLink, true);
    });
    return true;
}

void Updater::finishCheck(const QString& title, const QString& message, const QUrl& notes, const QUrl& download,
                          bool show)
{
    if (show) {
        UpdatesState& state = updatesState();
        if (!state.window)
            state.window = new UpdateWindow;
        state.window->showResult(title, message, notes, download);
    }
    if (d->checking) {
        // Cleared before notifying, so that an observer reading the key now gets true.
        d->checking = false;
        didChangeValueForKey(canCheckForUpdatesKeyPath());
    }
}

} // namespace quilvaron::updates
