/*
 * Checks how command line text becomes App::Options. Each test passes its arguments to parse(),
 * which sets up a fresh parser the way the program does and converts the result, so no App is
 * built. Besides the plain mapping, the tests fix the edge cases: bad or too large scales,
 * repeated options, empty values and the one setting that comes from the environment.
 */
#include "CommandLine.h"
#include "LogCapture.h"

#include <QCommandLineParser>
#include <QScopeGuard>
#include <gtest/gtest.h>

using quilvaron::App;

namespace {

// QCommandLineParser takes the first argument as the program's name and skips it, so a name is put
// in front; without it the first real option would be lost. EXPECT is used because ASSERT cannot
// return from a function that has a result.
App::Options parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("quilvaron"));
    QCommandLineParser parser;
    quilvaron::configureCommandLine(parser);
    EXPECT_TRUE(parser.parse(arguments)) << parser.errorText().toStdString();
    return quilvaron::optionsFromCommandLine(parser);
}

} // namespace

TEST(CommandLine, NoOptionsGiveTheDefaults)
{
    const App::Options options = parse({});
    EXPECT_FALSE(options.windowed);
    EXPECT_FALSE(options.hud);
    EXPECT_FALSE(options.verifyAudio);
    EXPECT_FALSE(options.fakeNotch);
    EXPECT_TRUE(options.shotPath.isEmpty());
    EXPECT_TRUE(options.source.isEmpty());
    EXPECT_TRUE(options.viz.isEmpty());
    EXPECT_TRUE(options.gradient.isEmpty());
    EXPECT_DOUBLE_EQ(options.previewScale, 1.0);
}

TEST(CommandLine, EveryOptionReachesItsField)
{
    const App::Options options = parse({"--windowed", "--hud", "--verify-audio", "--fake-notch",
                                        "--shot", "/tmp/a.png", "--source", "BuiltInSpeakerDevice",
                                        "--viz", "ridge", "--gradient", "mono",
                                        "--preview-scale", "2.5"});
    EXPECT_TRUE(options.windowed);
    EXPECT_TRUE(options.hud);
    EXPECT_TRUE(options.verifyAudio);
    EXPECT_TRUE(options.fakeNotch);
    EXPECT_EQ(options.shotPath, "/tmp/a.png");
    EXPECT_EQ(options.source, "BuiltInSpeakerDevice");
    EXPECT_EQ(options.viz, "ridge");
    EXPECT_EQ(options.gradient, "mono");
    EXPECT_DOUBLE_EQ(options.previewScale, 2.5);
}

// The range is above 0 up to and including 16. Anything unreadable, zero, negative or not finite
// gives 1, so "0.5" is kept while "inf" is not.
TEST(CommandLine, PreviewScaleKeepsOneUnlessPositiveAndFinite)
{
    const struct {
        const char* value;
        double expected;
    } cases[] = {
        {"2.5", 2.5}, {"0.5", 0.5}, {"16", 16.0}, {"0", 1.0},  {"-1", 1.0},
        {"abc", 1.0}, {"", 1.0},    {"inf", 1.0}, {"nan", 1.0},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(parse({"--preview-scale", c.value}).previewScale, c.expected) << c.value;
    }
}

TEST(CommandLine, APreviewScaleAboveSixteenIsRefusedWithAWarning)
{
    for (const char* value : {"16.5", "400", "1000", "1e4", "1e6", "1e308"}) {
        // A new capture for each value makes the count of one warning hold per value and not for
        // the whole list.
        quilvaron::test::LogCapture log;
        EXPECT_DOUBLE_EQ(parse({"--preview-scale", value}).previewScale, 1.0) << value;
        const QStringList warnings = log.texts(QtWarningMsg);
        ASSERT_EQ(warnings.size(), 1) << value;
        // The warning repeats the text as it was typed, so "1e4" is shown as "1e4" and not as
        // 10000.
        EXPECT_EQ(warnings.front(), QStringLiteral("quilvaron: --preview-scale %1 is more than 16; drawing at 1x").arg(value));
    }
    // This capture begins after the loop and must stay empty: -1 is ignored silently, and 16 is
    // still within the limit.
    quilvaron::test::LogCapture quiet;
    parse({"--preview-scale", "-1"});
    parse({"--preview-scale", "16"});
    EXPECT_TRUE(quiet.entries().isEmpty()) << "0, negative and unreadable factors are ignored without a word";
}

// The last value counts even when it is unusable: after "3" and then "abc" the scale is 1, not 3.
// The rule is the same for the "--name value" and "--name=value" spellings.
TEST(CommandLine, AnOptionGivenTwiceTakesItsLastValue)
{
    const App::Options options = parse({"--viz", "ring", "--viz", "lines", "--preview-scale", "3",
                                        "--preview-scale", "abc", "--gradient=ember", "--gradient=lagoon"});
    EXPECT_EQ(options.viz, "lines");
    EXPECT_EQ(options.gradient, "lagoon");
    EXPECT_DOUBLE_EQ(options.previewScale, 1.0);
}

TEST(CommandLine, AnEmptyShotIsNoShot)
{
    EXPECT_TRUE(parse({"--shot", ""}).shotPath.isEmpty());
    EXPECT_TRUE(parse({"--shot="}).shotPath.isEmpty());
}

TEST(CommandLine, TheListWordIsKeptAsGiven)
{
    EXPECT_EQ(parse({"--source", "list"}).source, "list");
    EXPECT_EQ(parse({"--source", "LIST"}).source, "LIST");
}

TEST(CommandLine, FakeAudioNeedsANonEmptyEnvironmentValue)
{
    // qgetenv() gives an empty result both for an unset variable and for an empty one, so whether
    // it was set is remembered separately. The guard then puts back the exact state however the
    // test ends.
    const QByteArray saved = qgetenv("QUILVARON_FAKE_AUDIO");
    const bool wasSet = qEnvironmentVariableIsSet("QUILVARON_FAKE_AUDIO");
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("QUILVARON_FAKE_AUDIO", saved);
        else
            qunsetenv("QUILVARON_FAKE_AUDIO");
    });

    qunsetenv("QUILVARON_FAKE_AUDIO");
    EXPECT_FALSE(parse({}).fakeAudio);
    qputenv("QUILVARON_FAKE_AUDIO", "");
    EXPECT_FALSE(parse({}).fakeAudio);
    qputenv("QUILVARON_FAKE_AUDIO", "1");
    EXPECT_TRUE(parse({}).fakeAudio);
    // Only emptiness is tested, not the meaning, so "0" switches fake audio on just as "1" does.
    qputenv("QUILVARON_FAKE_AUDIO", "0");
    EXPECT_TRUE(parse({}).fakeAudio);
}

TEST(CommandLine, TheNineOptionsCarryTheirValueNames)
{
    QCommandLineParser parser;
    quilvaron::configureCommandLine(parser);
    const QStringList help = parser.helpText().split('\n');
    // Finds the help line that begins with the given option, ignoring its indentation. If there is
    // none it returns an empty string, and the contains() check on it fails.
    const auto lineOf = [&](const QString& start) {
        for (const QString& line : help)
            if (line.trimmed().startsWith(start))
                return line.trimmed();
        return QString();
    };
    // The help text wraps long descriptions over several lines and only the first is searched, so
    // each phrase must stand at the start of its description.
    EXPECT_TRUE(lineOf("--source <bundle-id>").contains("Listen to one app"));
    EXPECT_TRUE(lineOf("--shot <path>").contains("Render one frame to <path> and exit."));
    EXPECT_TRUE(lineOf("--viz <style>").contains("Which visualiser to draw"));
    EXPECT_TRUE(lineOf("--gradient <id>").contains("Which colour preset"));
    EXPECT_TRUE(lineOf("--preview-scale <factor>").contains("Magnify the windowed"));
    EXPECT_TRUE(lineOf("--windowed").contains("Render into a window"));
}
