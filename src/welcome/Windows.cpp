#include "Windows.h"

#include "FreedMemory.h"
#include "ImageFile.h"
#include "MacUtilities.h"
#include "Settings.h"
#include "WelcomeBridge.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

// The module's registration, so that "quilvaron" 1.0 is known to the engine.
Q_IMPORT_QML_PLUGIN(quilvaronPlugin)

namespace quilvaron {
namespace {

const QUrl splashDocument(QStringLiteral("qrc:/qt/qml/quilvaron/qml/Splash.qml"));
const QUrl welcomeDocument(QStringLiteral("qrc:/qt/qml/quilvaron/qml/Welcome.qml"));

} // namespace

int welcomeShotDelayMs()
{
    bool ok = false;
    const int delay = qEnvironmentVariable("QUILVARON_WELCOME_SHOT_MS").toInt(&ok);
    return ok && delay >= 1 ? delay : 4000;
}

void writeWindowShot(QQuickWindow& window, const QString& path)
{
    const QImage image = window.grabWindow();
    if (saveImageFile(image, path))
        qInfo("quilvaron: wrote %s (%dx%d px)", qPrintable(path), image.width(), image.height());
    else
        qWarning("quilvaron: could not write %s", qPrintable(path));
    QCoreApplication::quit();
}

Windows::Windows(WelcomeBridge& bridge, Settings& settings, std::function<QString()> captureStatus)
    : splashComponent(&engine, splashDocument)
    , bridge(bridge)
    , settings(settings)
    , captureStatus(std::move(captureStatus))
    , welcomeComponent(&engine)
{
    bridge.setSettings(&settings);
    engine.rootContext()->setContextProperty(QStringLiteral("welcome"), &bridge);
    welcomeComponent.loadUrl(welcomeDocument);
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { delete welcome; });
}

Windows::~Windows()
{
    delete welcome;
    delete splash;
}

QQuickWindow* Windows::create(QQmlComponent& component, const char* failure)
{
    QObject* object = component.create(engine.rootContext());
    auto* window = qobject_cast<QQuickWindow*>(object);
    if (!window) {
        delete object;
        qWarning(failure, component.errorString().toLocal8Bit().constData());
        return nullptr;
    }
    // A hidden window gives back its scene graph and graphics context (and
    // the render thread that holds them) instead of keeping them for the
    // rest of the run: both windows spend most of it hidden, and a software
    // rasteriser's context costs tens of megabytes. The next showing builds
    // them again. What the render thread freed stays in its heap until the
    // heap is asked to give it back; the queued call runs once the release
    // is complete.
    window->setPersistentSceneGraph(false);
    window->setPersistentGraphics(false);
    connect(window, &QQuickWindow::sceneGraphInvalidated, this, &returnFreedMemory, Qt::QueuedConnection);
    return window;
}

void Windows::showSplash(int dwellMs)
{
    if (!splash)
        splash = create(splashComponent, "quilvaron: splash failed to load: %s");
    if (!splash)
        return;
    splash->setProperty("dwellMs", dwellMs);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QPoint centre = screen->availableGeometry().center();
        splash->setPosition(centre.x() - splash->width() / 2, centre.y() - splash->height() / 2);
    }
    QMetaObject::invokeMethod(splash, "appear");
    if (qEnvironmentVariableIsSet("QUILVARON_SPLASH_SHOT")) {
        const QString path = qEnvironmentVariable("QUILVARON_SPLASH_SHOT");
        QTimer::singleShot(900, splash, [this, path] {
            if (splash)
                writeWindowShot(*splash, path);
        });
    }
    activateApp();
}

void Windows::showWelcome(const QString& mode)
{
    if (!welcome) {
        welcome = create(welcomeComponent, "quilvaron: welcome window failed to load: %s");
        hideWindowTitle(welcome);
    }
    if (!welcome)
        return;
    bridge.setCaptureStatus(captureStatus());
    emit bridge.openAtLoginChanged();
    welcome->show();
    welcome->raise();
    welcome->requestActivate();
    activateApp();
    bridge.shown(mode);
}

bool Windows::launch(bool launchSplash)
{
    if (qEnvironmentVariableIsSet("QUILVARON_WELCOME_SHOT")) {
        const QString path = qEnvironmentVariable("QUILVARON_WELCOME_SHOT");
        showWelcome(QStringLiteral("menu"));
        QTimer::singleShot(welcomeShotDelayMs(), qApp, [this, path] {
            if (welcome)
                writeWindowShot(*welcome, path);
        });
        return false;
    }
    if (launchSplash) {
        showSplash(4000);
        if (settings.welcomeAtStartup() && splash)
            connect(splash, &QWindow::visibleChanged, this, &Windows::onSplashVisibleChanged);
    }
    return true;
}

void Windows::onSplashVisibleChanged(bool visible)
{
    if (visible || !settings.welcomeAtStartup())
        return;
    const bool shownBefore = settings.welcomeShown();
    settings.setWelcomeShown();
    showWelcome(shownBefore ? QStringLiteral("startup") : QStringLiteral("first_run"));
}

} // namespace quilvaron
