#include "App.h"
#include "CommandLine.h"
#include "FontRegistration.h"
#include "TerminationSignals.h"
#include "appkit/ApplicationModel.h"
#include "appkit/WorkspaceModel.h"

#include "coreaudio/DevelopmentWorld.h"

#include <QApplication>
#include <QCommandLineParser>

namespace {

// With no display to talk to (a terminal on a headless machine) the program
// still answers --help, --version and the one-shot modes.
void useOffscreenPlatformWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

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
    useOffscreenPlatformWithoutDisplay();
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
    const quilvaron::App::Options options = quilvaron::optionsFromCommandLine(parser);

    // The modelled audio hardware starts with an output device and a player,
    // so that a run has something to capture; QUILVARON_SILENT_WORLD=1 starts
    // it with nothing playing.
    const auto world = quilvaron::coreaudio::installDevelopmentWorld();
    if (qEnvironmentVariableIntValue("QUILVARON_SILENT_WORLD") == 1)
        quilvaron::coreaudio::silenceDevelopmentWorld(world);

    int exitCode = 1;
    {
        quilvaron::App app(options, nullptr);
        if (app.start()) {
            quilvaron::quitOnTerminationSignals(application);
            exitCode = QApplication::exec();
        }
    }
    return exitCode;
}
