#include "App.h"
#include "CommandLine.h"
#include "DisplayPlatform.h"
#include "FontRegistration.h"
#include "TerminationSignals.h"
#include "appkit/ApplicationModel.h"
#include "appkit/WorkspaceModel.h"

#include "coreaudio/DevelopmentWorld.h"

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

    // The modelled audio hardware starts with an output device and a player,
    // so that a run has something to capture.
    quilvaron::coreaudio::installDevelopmentWorld();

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
