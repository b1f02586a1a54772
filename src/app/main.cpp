#include "App.h"
#include "CommandLine.h"
#include "DisplayPlatform.h"
#include "DevelopmentApplications.h"
#include "FontRegistration.h"
#include "TerminationSignals.h"
#include "WelcomeBridge.h"
#include "Windows.h"
#include "appkit/ApplicationModel.h"
#include "appkit/WorkspaceModel.h"

#include "coreaudio/DevelopmentWorld.h"
#include "coreaudio/SoundServerChoice.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

// On a desktop the system services act for real: opening an application
// starts it, and window focus makes the application active.
void actOnTheDesktop()
{
    quilvaron::appkit::WorkspaceModel::setStartsApplications(true);
    quilvaron::appkit::ApplicationModel::setFollowsDesktopActivation(true);
}

} // namespace

int main(int argc, char** argv)
{
    quilvaron::catchTerminationSignals();
    quilvaron::choosePlatform();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quilvaron"));
    QApplication::setOrganizationName(QStringLiteral("Veltragonics"));
    QApplication::setApplicationVersion(QStringLiteral(QUILVARON_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    actOnTheDesktop();
    quilvaron::registerBundledFonts();

    QCommandLineParser parser;
    quilvaron::configureCommandLine(parser);
    parser.process(application);
    if (!quilvaron::displayReached())
        return 1;
    const quilvaron::App::Options options = quilvaron::optionsFromCommandLine(parser);

    // The desktop's sound server when one answers (QUILVARON_AUDIO=server or
    // =model forces either). Else the modelled audio hardware starts with
    // devices and a few playing applications, so that a run has something to
    // capture and to meter; QUILVARON_SILENT_WORLD=1 starts it with nothing
    // playing.
    auto audio = quilvaron::coreaudio::chooseSoundServer(
        quilvaron::coreaudio::audioBackendPreference(qEnvironmentVariable("QUILVARON_AUDIO")),
        &quilvaron::nameServerApplication);
    if (audio.useModel) {
        const auto world = quilvaron::coreaudio::installDevelopmentWorld();
        quilvaron::nameDevelopmentApplications(world);
        if (qEnvironmentVariableIntValue("QUILVARON_SILENT_WORLD") == 1)
            quilvaron::coreaudio::silenceDevelopmentWorld(world);
    }

    int exitCode = 1;
    {
        quilvaron::App app(options, nullptr);
        if (app.start()) {
            quilvaron::WelcomeBridge bridge;
            bridge.setAnalytics(app.analyticsClient());
            quilvaron::Windows windows(bridge, app.settingsStore(), [&app] { return app.captureStatus(); });
            QObject::connect(&app, &quilvaron::App::welcomeRequested, &application,
                             [&windows] { windows.showWelcome(QStringLiteral("menu")); });
            QObject::connect(&app, &quilvaron::App::loginItemToggled, &bridge, &quilvaron::WelcomeBridge::openAtLoginChanged);
            const bool launchSplash = options.shotPath.isEmpty() && !options.verifyAudio;
            if (windows.launch(launchSplash))
                QObject::connect(&app, &quilvaron::App::splashRequested, &application, [&windows] { windows.showSplash(0); });
            // Last before the loop: nothing that processes events on the way
            // (the windows' launch) may take a caught signal away.
            quilvaron::quitOnTerminationSignals(application);
            exitCode = QApplication::exec();
        }
    }
    quilvaron::coreaudio::releaseSoundServer(audio);
    return exitCode;
}
