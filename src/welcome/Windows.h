#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QString>

#include <functional>

#include <QQuickWindow>

namespace quilvaron {

class Settings;
class WelcomeBridge;

// The program's two QML windows, the launch splash and the welcome window:
// the engine and components that make them, how each is shown, and the step
// from the splash to the welcome window. Each window is made on its first
// showing and kept; closing one only hides it. GUI thread.
class Windows : public QObject {
    Q_OBJECT

public:
    // Publishes the bridge as "welcome" before the welcome window's component
    // exists. `captureStatus` gives the line shown in the welcome window.
    Windows(WelcomeBridge& bridge, Settings& settings, std::function<QString()> captureStatus);
    ~Windows() override;

    // Shows the splash for dwellMs milliseconds (0: until clicked).
    void showSplash(int dwellMs);
    // Shows and raises the welcome window; mode is "menu", "startup" or "first_run".
    void showWelcome(const QString& mode);

    // Starts the run's windows: the welcome screenshot when asked for by the
    // environment, else the launch splash when `launchSplash`, else nothing.
    // Returns whether the menu's request for the splash is to be answered.
    bool launch(bool launchSplash);

    QQuickWindow* splashWindow() const { return splash; }
    QQuickWindow* welcomeWindow() const { return welcome; }

private:
    QQuickWindow* create(QQmlComponent& component, const char* failure);
    void onSplashVisibleChanged(bool visible);

    QQmlEngine engine;
    QQmlComponent splashComponent;
    QPointer<QQuickWindow> splash;
    WelcomeBridge& bridge;
    Settings& settings;
    std::function<QString()> captureStatus;
    QQmlComponent welcomeComponent;
    QPointer<QQuickWindow> welcome;
};

// Grabs a window's content into an image file, logs the outcome and quits.
void writeWindowShot(QQuickWindow& window, const QString& path);

// The welcome screenshot's delay from QUILVARON_WELCOME_SHOT_MS: 4000 unless
// it is an integer above 0.
int welcomeShotDelayMs();

} // namespace quilvaron
