// The built program against a private sound server: the choice it logs,
// --source list and --verify-audio.
#include "PrivateSoundServer.h"
#include "TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

using quilvaron::test::PrivateSoundServer;

// Holds the standard error of one run, sorted by line prefix. Order is kept within each list, but
// not between the two.
struct ProgramRun {
    QStringList lines;       // what it printed, Qt's own notes left out
    QStringList diagnostics; // its "quilvaron: " messages
};

// Runs the program to its end. onFirstLevel, when given, runs once the
// program has printed its first level line, so that what it starts is heard
// from its beginning however long the program took to start.
ProgramRun runProgram(QProcessEnvironment environment, const QStringList& arguments,
                      const std::function<void()>& onFirstLevel = {})
{
    // The caller's environment may carry this variable over from the shell that runs the tests, so
    // it is dropped here for every run.
    environment.remove(QStringLiteral("QUILVARON_FAKE_AUDIO"));
    environment.insert(QStringLiteral("QUILVARON_METER_DEBUG"), QStringLiteral("1"));
    // Declared before the process, so the folder outlives it and each run starts with an empty
    // configuration.
    const QTemporaryDir settings;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    QProcess process;
    process.setProcessEnvironment(environment);
    // waitForReadyRead() watches only the current read channel, and the level lines arrive on
    // standard error.
    process.setReadChannel(QProcess::StandardError);
    process.start(quilvaron::test::programPath(), arguments);
    QByteArray printed;
    if (onFirstLevel) {
        // Looks for "rms" at the start of a line, in everything read so far, since a chunk may end
        // anywhere. If the program exits or stays quiet for 30 s, the wait returns false and
        // onFirstLevel still runs.
        while (!printed.startsWith("rms") && !printed.contains("\nrms") && process.waitForReadyRead(30000))
            printed += process.readAllStandardError();
        onFirstLevel();
    }
    EXPECT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    ProgramRun run;
    // What the loop above read is no longer in the process's buffer, so it is put back in front.
    // Decoding the joined bytes once keeps a character split between two chunks whole.
    const QString err = QString::fromLocal8Bit(printed + process.readAllStandardError());
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("quilvaron: ")))
            run.diagnostics << line;
        else if (!line.startsWith(QStringLiteral("QStandardPaths:")))
            run.lines << line;
    }
    return run;
}

// Reads the level from a line such as "rms  -9.0 dB", giving -9.0. A line that doesn't match gives
// 1.0, which fails both the tone's range and the silence limit, so an unreadable level can't pass
// for either.
double rmsOf(const QString& line)
{
    static const QRegularExpression rms(QStringLiteral(R"(^rms +(-?\d+\.\d) dB)"));
    const auto match = rms.match(line);
    return match.hasMatch() ? match.captured(1).toDouble() : 1.0;
}

// Each test gets its own server with two null sinks, alpha and beta. Where that server can't
// start, the skip in SetUp keeps the test body from running.
class SoundServerProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString reason;
        if (!pulse.start({QStringLiteral("module-null-sink sink_name=alpha rate=48000 "
                                         "sink_properties=device.description=Alpha"),
                          QStringLiteral("module-null-sink sink_name=beta rate=44100 "
                                         "sink_properties=device.description=Beta")},
                         &reason))
            GTEST_SKIP() << "no private sound server: " << reason.toStdString();
    }

    // With no argument the variable is absent, even if the surrounding environment sets it, and
    // the program makes its own choice.
    QProcessEnvironment environment(const QString& audio = {}) const
    {
        QProcessEnvironment environment = pulse.environment();
        environment.remove(QStringLiteral("QUILVARON_AUDIO"));
        if (!audio.isEmpty())
            environment.insert(QStringLiteral("QUILVARON_AUDIO"), audio);
        return environment;
    }

    PrivateSoundServer pulse;
};

// The pattern must match the whole line and accepts any version text, while the plain string below
// is found anywhere in a line.
const QRegularExpression kServerChoice(QStringLiteral(R"(^quilvaron: capturing from the sound server \(pulseaudio \S+\)$)"));
const QString kModelChoice = QStringLiteral("quilvaron: no sound server; using the built-in audio model");

TEST_F(SoundServerProgramTest, SourceListShowsTheServersSinks)
{
    const ProgramRun run = runProgram(environment(), {QStringLiteral("--source"), QStringLiteral("list")});
    ASSERT_EQ(run.diagnostics.filter(kServerChoice).size(), 1) << run.diagnostics.join('\n').toStdString();
    // The runs of spaces are matched loosely, so column widths may change, but the marker,
    // description and sink name must make up the whole line.
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral(R"(^OUTPUT +Alpha +alpha$)"))).size(), 1)
        << run.lines.join('\n').toStdString();
    EXPECT_EQ(run.lines.filter(QRegularExpression(QStringLiteral(R"(^- +Beta +beta$)"))).size(), 1);
    EXPECT_TRUE(run.lines.filter(QStringLiteral("Built-in Output")).isEmpty());
}

TEST_F(SoundServerProgramTest, TheModelCanBeForcedWhileAServerAnswers)
{
    const ProgramRun run = runProgram(environment(QStringLiteral("model")), {QStringLiteral("--source"), QStringLiteral("list")});
    EXPECT_EQ(run.diagnostics.filter(kModelChoice).size(), 1) << run.diagnostics.join('\n').toStdString();
    EXPECT_TRUE(run.diagnostics.filter(kServerChoice).isEmpty());
    EXPECT_EQ(run.lines.filter(QStringLiteral("Built-in Output")).size(), 1);
}

TEST_F(SoundServerProgramTest, VerifyAudioHearsAPlayerAndFallsSilentWhenItStops)
{
    // The player starts once the program hears the sink: 2.5 s of tone is
    // heard for a while, and ends well inside the run's 5 s of levels.
    bool started = false;
    // runProgram calls the lambda before it returns, so the captured locals are still alive and
    // started is set by the time it is checked.
    const ProgramRun run = runProgram(environment(), {QStringLiteral("--verify-audio")}, [&] {
        started = pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("Tone Player"),
                             QStringLiteral("com.example.TonePlayer"), 2.5)
                  != nullptr;
    });
    ASSERT_TRUE(started);
    ASSERT_EQ(run.diagnostics.filter(kServerChoice).size(), 1) << run.diagnostics.join('\n').toStdString();
    QList<double> levels;
    for (const QString& line : run.lines) {
        if (line.startsWith(QStringLiteral("rms")))
            levels << rmsOf(line);
    }
    // Stops the test when there are too few levels, which also keeps levels.back() below from
    // reading an empty list.
    ASSERT_GE(levels.size(), 10) << run.lines.join('\n').toStdString();
    // A sine with a peak of 0.5 has an RMS of 0.5 / √2 = 0.354, about -9 dB, the middle of this
    // range. One such level is enough, as others may cover the tone's start or end.
    EXPECT_TRUE(std::any_of(levels.begin(), levels.end(), [](double rms) { return rms > -12.0 && rms < -6.0; }))
        << run.lines.join('\n').toStdString();
    // The last level comes after the tone has ended, so it shows that the reading falls again.
    EXPECT_LT(levels.back(), -60.0) << run.lines.join('\n').toStdString();
    EXPECT_FALSE(run.diagnostics.filter(QRegularExpression(QStringLiteral(R"(^quilvaron: playing: Tone Player -\d+\.\d dB$)")))
                     .isEmpty())
        << run.diagnostics.join('\n').toStdString();
}

// Uses no fixture, so it also runs where a private sound server can't be started.
TEST(SoundServerAbsentProgramTest, WithoutAServerTheModelIsUsed)
{
    // Nothing listens at a socket path inside a new, empty folder, so the connection fails even on
    // a machine with a sound server running.
    const QTemporaryDir folder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:%1/none").arg(folder.path()));
    environment.remove(QStringLiteral("QUILVARON_AUDIO"));
    const ProgramRun run = runProgram(environment, {QStringLiteral("--source"), QStringLiteral("list")});
    EXPECT_EQ(run.diagnostics.filter(kModelChoice).size(), 1) << run.diagnostics.join('\n').toStdString();
    EXPECT_EQ(run.lines.filter(QStringLiteral("Built-in Output")).size(), 1);
}

} // namespace
