#include "App.h"
#include "CommandLine.h"
#include "FontRegistration.h"
#include "TerminationSignals.h"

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

} // namespace

int main(int argc, char** argv)
{
    useOffscreenPlatformWithoutDisplay();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quilvaron"));
    QApplication::setOrganizationName(QStringLiteral("Veltragonics"));
    QApplication::setApplicationVersion(QStringLiteral(QUILVARON_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);

    quilvaron::registerBundledFonts();

    QCommandLineParser parser;
    quilvaron::configureCommandLine(parser);
    parser.process(application);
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
