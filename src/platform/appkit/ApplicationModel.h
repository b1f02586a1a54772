#pragma once

// Control of the application's own state: low-power mode, whether it is the
// active application, what terminate does, and its bundle.

#include <QString>
#include <QUrl>

#include <functional>

namespace quilvaron::appkit {

class ApplicationModel {
public:
    // Posts NSProcessInfoPowerStateDidChangeNotification when it changes. Any thread.
    static void setLowPowerMode(bool on);

    // Becoming active posts NSApplicationDidBecomeActiveNotification, resigning
    // NSApplicationDidResignActiveNotification; setting the same state posts nothing.
    static void setActive(bool active);
    // Follow the desktop's focus (QGuiApplication's application state): off by
    // default, so that a test's windows do not activate the application by chance.
    static void setFollowsDesktopActivation(bool follow);
    // How many times activateIgnoringOtherApps was sent (with YES).
    static int activationRequests();

    // What NSApp's terminate: does after posting NSApplicationWillTerminateNotification;
    // by default it quits the Qt application. A test that reaches terminate
    // sets a handler of its own (an empty one restores the default).
    static void setTerminateHandler(std::function<void()> handler);

    // The main bundle: its identifier ("com.veltragonics.quilvaron") and URL
    // (the program's executable file).
    static void setMainBundle(const QString& bundleIdentifier, const QUrl& bundleURL);
    static QString mainBundleIdentifier();
    static QUrl mainBundleURL();

    static void reset();
};

} // namespace quilvaron::appkit
