// Runs the built program in its --verify-audio mode.
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct VerifyRun {
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QStringList lines;       // the level lines and the capture line
    QStringList diagnostics; // the program's "quilvaron: " messages
};

VerifyRun runVerifyAudio(bool testSignal, bool meterDebug = false)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUILVARON_FAKE_AUDIO"));
    environment.remove(QStringLiteral("QUILVARON_METER_DEBUG"));
    if (testSignal)
        environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    if (meterDebug)
        environment.insert(QStringLiteral("QUILVARON_METER_DEBUG"), QStringLiteral("1"));
    // Settings of its own, at their defaults (the microphone on), whatever
    // an earlier test of this process saved.
    const QTemporaryDir settings;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());

    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(quilvaron::test::programPath(), {QStringLiteral("--verify-audio")});
    EXPECT_TRUE(process.waitForFinished(30000));
    VerifyRun run;
    run.elapsedMs = clock.elapsed();
    run.exitCode = process.exitCode();
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    for (const QString& line : err.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // Qt's own notes (such as a missing runtime folder) are not the program's.
        if (line.startsWith(QStringLiteral("quilvaron: ")))
            run.diagnostics << line;
        else if (!line.startsWith(QStringLiteral("QStandardPaths:")))
            run.lines << line;
    }
    return run;
}

// One counted level line: its numbers.
struct LevelLine {
    double rms = 0.0;
    double presence = 0.0;
    int loudestBand = -1;
    qulonglong callbacks = 0;
    qulonglong overruns = 0;
    qulonglong micQueue = 0;
};

bool parseLevelLine(const QString& line, LevelLine& parsed)
{
    static const QRegularExpression level(QStringLiteral(
        R"(^rms +(-?\d+\.\d) dB   agc +(-?\d+\.\d) dB   presence (\d\.\d\d)   loudest band +(\d+) \((\d\.\d\d)\)   )"
        R"(callbacks (\d+)   overruns (\d+)   mic queue (\d+)$)"));
    const auto match = level.match(line);
    if (!match.hasMatch())
        return false;
    parsed.rms = match.captured(1).toDouble();
    parsed.presence = match.captured(3).toDouble();
    parsed.loudestBand = match.captured(4).toInt();
    parsed.callbacks = match.captured(6).toULongLong();
    parsed.overruns = match.captured(7).toULongLong();
    parsed.micQueue = match.captured(8).toULongLong();
    return true;
}

// Twenty level lines 250 ms apart, then the capture status. Until the DSP
// thread has published its first frame the log shows the empty frame
// (-120 dB); the lines after it are returned.
QList<LevelLine> checkRun(const VerifyRun& run)
{
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.lines.size(), 21) << run.lines.join('\n').toStdString();
    EXPECT_GE(run.elapsedMs, 4750);
    QList<LevelLine> playing;
    qulonglong callbacks = 0;
    for (int i = 0; i < std::min<int>(20, run.lines.size()); ++i) {
        LevelLine line;
        EXPECT_TRUE(parseLevelLine(run.lines[i], line)) << "line " << i << ": " << run.lines[i].toStdString();
        EXPECT_GE(line.callbacks, callbacks) << "the callback count only grows";
        callbacks = line.callbacks;
        EXPECT_LT(line.loudestBand, 28);
        if (line.rms != -120.0 || !playing.isEmpty())
            playing << line;
    }
    EXPECT_GE(playing.size(), 15);
    return playing;
}

} // namespace

TEST(VerifyAudio, PrintsTwentyLevelLinesOfTheTestSignalThenTheCaptureStatus)
{
    const VerifyRun run = runVerifyAudio(true);
    for (const LevelLine& line : checkRun(run)) {
        EXPECT_GT(line.rms, -40.0);
        EXPECT_LT(line.rms, -10.0);
        EXPECT_GT(line.presence, 0.0);
    }
    ASSERT_EQ(run.lines.size(), 21);
    // Capture runs beside the test signal; the status is the capture's.
    EXPECT_EQ(run.lines[20], "capture: tap-only aggregate");
}

TEST(VerifyAudio, PrintsTheLevelsOfWhatIsPlaying)
{
    const VerifyRun run = runVerifyAudio(false);
    const QList<LevelLine> playing = checkRun(run);
    QSet<int> loudestBands;
    for (const LevelLine& line : playing) {
        EXPECT_GT(line.rms, -50.0);
        EXPECT_GT(line.callbacks, 0u);
        EXPECT_EQ(line.overruns, 0u);
        EXPECT_LT(line.micQueue, 8192u) << "the DSP thread keeps up with the microphone";
        loudestBands << line.loudestBand;
    }
    // The development world plays a phrase of notes, not one steady tone.
    EXPECT_GT(loudestBands.size(), 1);
    ASSERT_EQ(run.lines.size(), 21);
    EXPECT_EQ(run.lines[20], "capture: tap-only aggregate");
    EXPECT_TRUE(run.diagnostics.contains("quilvaron: listening to the input device as well (48000 Hz, 1 ch)"))
        << run.diagnostics.join('\n').toStdString();
    EXPECT_TRUE(run.diagnostics.filter("metering").isEmpty());
}

TEST(VerifyAudio, TheMeterDebugVariableLogsWhatIsMeteredAndWhatIsPlaying)
{
    const VerifyRun run = runVerifyAudio(false, true);
    EXPECT_EQ(run.exitCode, 0);
    const QString all = run.diagnostics.join('\n');
    EXPECT_TRUE(run.diagnostics.contains("quilvaron: metering 6 process(es) across 4 app(s): "
                                         "com.example.ToneGenerator(1), com.example.Radio(1), "
                                         "com.example.Browser(3), com.example.Chat(1)"))
        << all.toStdString();
    static const QRegularExpression rebuilt(QStringLiteral(
        R"(^quilvaron: meter rebuilt in \d+ ms \(\+6 tap\(s\), -0, holding 6\) \[destroy \d+, taps \d+, create \d+, start \d+\]$)"));
    EXPECT_EQ(run.diagnostics.filter(rebuilt).size(), 1) << all.toStdString();
    // Every two seconds: the Radio plays into the headphones, which the meter
    // hears all the same; the browser is named after its main process.
    const QStringList playing = run.diagnostics.filter(QRegularExpression(QStringLiteral("^quilvaron: playing: ")));
    ASSERT_GE(playing.size(), 2) << all.toStdString();
    static const QRegularExpression entries(QStringLiteral(
        R"(^quilvaron: playing: (Tone Generator|Radio|Browser) -\d+\.\d dB, (Tone Generator|Radio|Browser) -\d+\.\d dB, (Tone Generator|Radio|Browser) -\d+\.\d dB$)"));
    EXPECT_TRUE(entries.match(playing.back()).hasMatch()) << playing.back().toStdString();
    EXPECT_TRUE(playing.back().contains("Browser"));
    EXPECT_FALSE(playing.back().contains("Chat"));
}
