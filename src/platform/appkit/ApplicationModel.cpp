#include "appkit/ApplicationModel.h"

#include "appkit/NSApplication.h"
#include "appkit/Foundation.h"
#include "foundation/NSNotificationCenter.h"
#include "appkit/NSProcessInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <atomic>
#include <mutex>

namespace quilvaron::appkit {
namespace {

const QString kDefaultBundleIdentifier = QStringLiteral("com.veltragonics.quilvaron");

struct ApplicationState {
    std::atomic<bool> lowPower{false};
    bool active = false;
    int activationRequests = 0;
    int terminateRequests = 0;
    std::function<void()> terminateHandler;
    QMetaObject::Connection desktopActivation;
    std::mutex bundleMutex;
    QString bundleIdentifier = kDefaultBundleIdentifier;
    QUrl bundleURL;
};

ApplicationState& state()
{
    static ApplicationState s;
    return s;
}

} // namespace

void ApplicationModel::setLowPowerMode(bool on)
{
    if (state().lowPower.exchange(on) == on)
        return;
    NSNotificationCenter::defaultCenter()->postNotificationName(NSProcessInfoPowerStateDidChangeNotification,
                                                                NSProcessInfo::processInfo());
}

bool ApplicationModel::lowPowerMode()
{
    return state().lowPower;
}

void ApplicationModel::setActive(bool active)
{
    if (state().active == active)
        return;
    state().active = active;
    NSNotificationCenter::defaultCenter()->postNotificationName(
        active ? NSApplicationDidBecomeActiveNotification : NSApplicationDidResignActiveNotification, NSApp());
}

bool ApplicationModel::isActive()
{
    return state().active;
}

void ApplicationModel::setFollowsDesktopActivation(bool follow)
{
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
    return state().activationRequests;
}

void ApplicationModel::noteActivationRequest(bool ignoringOtherApps)
{
    if (ignoringOtherApps)
        ++state().activationRequests;
}

void ApplicationModel::setTerminateHandler(std::function<void()> handler)
{
    state().terminateHandler = std::move(handler);
}

int ApplicationModel::terminateRequests()
{
    return state().terminateRequests;
}

void ApplicationModel::runTerminateHandler()
{
    ++state().terminateRequests;
    if (state().terminateHandler) {
        const auto handler = state().terminateHandler;
        handler();
    } else {
        QCoreApplication::quit();
    }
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
    if (state().bundleURL.isEmpty())
        return QUrl::fromLocalFile(QCoreApplication::applicationFilePath());
    return state().bundleURL;
}

void ApplicationModel::reset()
{
    ApplicationState& s = state();
    s.lowPower = false;
    s.active = false;
    s.activationRequests = 0;
    s.terminateRequests = 0;
    s.terminateHandler = nullptr;
    setFollowsDesktopActivation(false);
    setMainBundle(kDefaultBundleIdentifier, QUrl());
}

} // namespace quilvaron::appkit
