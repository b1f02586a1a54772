/*
 * Declares the program's options on a Qt parser and turns the parsed result into the App::Options
 * that steer a run. The two functions are used in turn: the parser is configured, then processes
 * the arguments, and only then is read. They are tied together by the option names alone, so a
 * name changed in one must be changed in the other. Text values pass through unchecked, and an
 * empty one leaves the choice to the saved settings or to the program's default; only the preview
 * scale is validated here.
 */
#include "CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QtNumeric>

namespace quilvaron {

void configureCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("A system audio visualiser that lives in the menu bar."));
    parser.addHelpOption();
    parser.addVersionOption();

    parser.addOption(QCommandLineOption(
        QStringLiteral("windowed"),
        QStringLiteral("Render into a window instead of the menu bar, for iterating on the "
                       "visuals without fighting the shell.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("hud"),
        QStringLiteral("Show the diagnostics window alongside the menu bar item.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("verify-audio"),
        QStringLiteral("Print capture levels for five seconds, then exit.")));
    // The third argument, the value's name, is what makes an option take a value. Options declared
    // without it are plain switches, read with isSet().
    parser.addOption(QCommandLineOption(
        QStringLiteral("source"),
        QStringLiteral("Listen to one app instead of the whole system mix, by bundle id "
                       "(e.g. com.spotify.client). Use \"list\" to print what is available."),
        QStringLiteral("bundle-id")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("fake-notch"),
        QStringLiteral("Pretend the display has a notch, for developing the panel on an "
                       "external monitor.")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("shot"),
        QStringLiteral("Render one frame to <path> and exit."),
        QStringLiteral("path")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("viz"),
        QStringLiteral("Which visualiser to draw: \"bars\" (default) or \"ridge\", a "
                       "spectrogram terrain with frequency across, level up and time "
                       "receding. Overrides the saved preference for this run only."),
        QStringLiteral("style")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("gradient"),
        QStringLiteral("Which colour preset to draw with, by id: \"signature\", \"ember\", "
                       "\"lagoon\", \"rainbow\" or \"mono\". Overrides the setting for this "
                       "run only, which is what makes --shot usable for comparing them."),
        QStringLiteral("id")));
    parser.addOption(QCommandLineOption(
        QStringLiteral("preview-scale"),
        QStringLiteral("Magnify the windowed and --shot canvas by this factor, for looking "
                       "at a visualiser at a size where its detail is visible. Applied as "
                       "device pixel ratio, so every measurement scales with it."),
        QStringLiteral("factor")));
}

// The parser must already have been through configureCommandLine(), as Qt warns about names it
// does not know. Fields not touched here keep the defaults of App::Options.
App::Options optionsFromCommandLine(const QCommandLineParser& parser)
{
    App::Options options;
    options.windowed = parser.isSet(QStringLiteral("windowed"));
    options.hud = parser.isSet(QStringLiteral("hud"));
    options.verifyAudio = parser.isSet(QStringLiteral("verify-audio"));
    // value() yields the last of repeated values and an empty string when absent.
    options.shotPath = parser.value(QStringLiteral("shot"));
    options.source = parser.value(QStringLiteral("source"));
    options.fakeNotch = parser.isSet(QStringLiteral("fake-notch"));
    // An absent option leaves this empty, which activeVizId() takes as a sign to use the saved
    // look; rebuildStyle() treats the gradient the same way.
    options.viz = parser.value(QStringLiteral("viz"));
    options.gradient = parser.value(QStringLiteral("gradient"));
    if (parser.isSet(QStringLiteral("preview-scale"))) {
        const QString value = parser.value(QStringLiteral("preview-scale"));
        bool ok = false;
        // The conversion follows the C locale, so 2.5 is read and 2,5 is not. Of the numbers read,
        // 16 is accepted, while 17 and infinity are refused with a warning. Text, zero, negative
        // numbers and NaN match neither branch, and the default stays without a message.
        const double scale = value.toDouble(&ok);
        // Beyond the largest factor the canvas could no longer be allocated
        // (every frame would be skipped) or would take gigabytes; an infinite
        // factor asks for images of unbounded size.
        if (ok && scale > MaxPreviewScale) {
            qWarning("quilvaron: --preview-scale %s is more than %g; drawing at 1x", qPrintable(value),
                     MaxPreviewScale);
        } else if (ok && scale > 0.0 && qIsFinite(scale)) {
            options.previewScale = scale;
        }
    }
    // Any non-empty value switches this on, even 0; a variable that is set but empty counts as
    // absent.
    options.fakeAudio = !qEnvironmentVariableIsEmpty("QUILVARON_FAKE_AUDIO");
    return options;
}

} // namespace quilvaron
