// Runs the built program in its --verify-audio mode.
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct VerifyRun {
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QStringList lines;
};

VerifyRun runVerifyAudio(bool testSignal)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QUILVARON_FAKE_AUDIO"));
    if (testSignal)
        environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));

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
        if (!line.startsWith(QStringLiteral("QStandardPaths:")))
            run.lines << line;
    }
    return run;
}

} // namespace

TEST(VerifyAudio, PrintsTwentyLevelLinesOfTheTestSignalThenTheCaptureStatus)
{
    const VerifyRun run = runVerifyAudio(true);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 21) << run.lines.join('\n').toStdString();

    const QRegularExpression level(QStringLiteral(
        R"(^rms +(-?\d+\.\d) dB   agc +(-?\d+\.\d) dB   presence (\d\.\d\d)   loudest band +(\d+) \((\d\.\d\d)\)   )"
        R"(callbacks 0   overruns 0   mic queue 0$)"));
    // Until the DSP thread has published its first frame the log shows the
    // empty frame (-120 dB); from then on the test signal, at about -22 dB.
    bool playing = false;
    int playingLines = 0;
    for (int i = 0; i < 20; ++i) {
        const auto match = level.match(run.lines[i]);
        ASSERT_TRUE(match.hasMatch()) << "line " << i << ": " << run.lines[i].toStdString();
        const double rms = match.captured(1).toDouble();
        playing = playing || rms != -120.0;
        if (!playing)
            continue;
        ++playingLines;
        EXPECT_GT(rms, -40.0) << run.lines[i].toStdString();
        EXPECT_LT(rms, -10.0) << run.lines[i].toStdString();
        EXPECT_GT(match.captured(3).toDouble(), 0.0) << run.lines[i].toStdString();
        EXPECT_LT(match.captured(4).toInt(), 28);
    }
    EXPECT_GE(playingLines, 15);
    EXPECT_EQ(run.lines[20], "capture: synthetic test signal");
    // Twenty lines 250 ms apart.
    EXPECT_GE(run.elapsedMs, 4750);
}

TEST(VerifyAudio, WithoutACaptureSourceOrTestSignalItSaysSoAndFails)
{
    const VerifyRun run = runVerifyAudio(false);
    EXPECT_NE(run.exitCode, 0);
    ASSERT_EQ(run.lines.size(), 1) << run.lines.join('\n').toStdString();
    EXPECT_TRUE(run.lines[0].startsWith("quilvaron: no capture source exists on this system yet"));
    EXPECT_LT(run.elapsedMs, 10000);
}
