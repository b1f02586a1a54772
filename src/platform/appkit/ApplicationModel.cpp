/*
 * Lets callers set the application's own state from outside the classes that act on it. The
 * low-power flag, activity flag, request count and terminate handler live in the shared
 * ApplicationState, while the bundle and the desktop-focus connection live in a private static
 * here. Setters change the state first and then post the matching notification, so observers
 * already read the new value. Only the bundle is guarded by a mutex.
 */
#include "appkit/ApplicationModel.h"

#include "appkit/NSApplication.h"
#include "appkit/Foundation.h"
#include "foundation/NSNotificationCenter.h"
#include "appkit/NSProcessInfo.h"
#include "appkit/ApplicationState.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <mutex>

namespace quilvaron::appkit {
namespace {

const QString kDefaultBundleIdentifier = QStringLiteral("com.veltragonics.quilvaron");

struct ModelState {
    QMetaObject::Connection desktopActivation;
    std::mutex bundleMutex;
    QString bundleIdentifier = kDefaultBundleIdentifier;
    QUrl bundleURL;
};

ModelState& state()
{
    static ModelState s;
    return s;
}

ApplicationState& app()
{
    return ApplicationState::current();
}

} // namespace

void ApplicationModel::setLowPowerMode(bool on)
{
    // The atomic exchange compares and sets in one step, so when two threads set the same new
    // value only one of them posts.
    if (app().lowPowerMode.exchange(on) == on)
        return;
    NSNotificationCenter::defaultCenter()->postNotificationName(NSProcessInfoPowerStateDidChangeNotification,
                                                                NSProcessInfo::processInfo());
}

void ApplicationModel::setActive(bool active)
{
    if (active) {
        // Passing false leaves activationRequests alone, since only calls with true are counted.
        NSApp()->activateIgnoringOtherApps(false); // posts when it becomes active
        return;
    }
    if (!app().active)
        return;
    app().active = false;
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationDidResignActiveNotification, NSApp());
}

void ApplicationModel::setFollowsDesktopActivation(bool follow)
{
    // Dropping the old connection first keeps repeated calls from stacking up, which would run
    // setActive several times per change.
    QObject::disconnect(state().desktopActivation);
    state().desktopActivation = {};
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!follow || !app)
        return;
    state().desktopActivation = QObject::connect(app, &QGuiApplication::applicationStateChanged, app,
                                                 [](Qt::ApplicationState s) { setActive(s == Qt::ApplicationActive); });
}

int ApplicationModel::activationRequests()
{
    return app().activationRequests;
}

void ApplicationModel::setTerminateHandler(std::function<void()> handler)
{
    app().terminateHandler = std::move(handler);
}

void ApplicationModel::setMainBundle(const QString& bundleIdentifier, const QUrl& bundleURL)
{
    std::lock_guard lock(state().bundleMutex);
    state().bundleIdentifier = bundleIdentifier;
    state().bundleURL = bundleURL;
}

QString ApplicationModel::mainBundleIdentifier()
{
    std::lock_guard lock(state().bundleMutex);
    return state().bundleIdentifier;
}

QUrl ApplicationModel::mainBundleURL()
{
    std::lock_guard lock(state().bundleMutex);
    // An empty URL stands for the running executable, which is how reset() restores the default by
    // passing QUrl().
    if (state().bundleURL.isEmpty())
        return QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
    return state().bundleURL;
}

void ApplicationModel::reset()
{
    ApplicationState& s = app();
    // Written straight into the state, so a reset posts no notification even when a flag flips.
    s.lowPowerMode = false;
    s.active = false;
    s.activationRequests = 0;
    s.terminateHandler = nullptr;
    setFollowsDesktopActivation(false);
    // Takes bundleMutex itself; holding that lock here would deadlock, as std::mutex is not
    // recursive.
    setMainBundle(kDefaultBundleIdentifier, QUrl());
}

} // namespace quilvaron::appkit
