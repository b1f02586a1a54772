// Runs the built program itself: its help and version output, and an orderly
// exit when the system asks it to quit.
#include "TestEnvironment.h"

#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList& arguments)
{
    QProcess process;
    process.start(quilvaron::test::programPath(), arguments);
    EXPECT_TRUE(process.waitForFinished(20000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

TEST(Program, VersionPrintsTheApplicationVersion)
{
    const ProgramRun run = runProgram({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out.trimmed(), "quilvaron 0.3.0");
}

TEST(Program, HelpListsTheNineOptionsInOrder)
{
    const ProgramRun run = runProgram({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.out.contains("A system audio visualiser that lives in the menu bar."));

    const QStringList expected = {"--windowed", "--hud", "--verify-audio", "--source", "--fake-notch",
                                  "--shot", "--viz", "--gradient", "--preview-scale"};
    QStringList listed;
    const QRegularExpression optionLine(QStringLiteral("^\\s+(--[a-z-]+)"));
    for (const QString& line : run.out.split('\n')) {
        const auto match = optionLine.match(line);
        if (match.hasMatch() && !match.captured(1).startsWith("--help") && match.captured(1) != "--version")
            listed << match.captured(1);
    }
    EXPECT_EQ(listed, expected);
}

TEST(Program, AnUnknownOptionIsRefused)
{
    QProcess process;
    process.start(quilvaron::test::programPath(), {"--no-such-option"});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(process.readAllStandardError()).contains("no-such-option"));
}

TEST(Program, SourceListPrintsTheOutputDevicesAndExits)
{
    const ProgramRun run = runProgram({"--source", "list"});
    EXPECT_EQ(run.exitCode, 0);
    QStringList lines;
    for (const QString& line : run.err.split('\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith("QStandardPaths:"))
            lines << line;
    }
    // No sound server answers in the tests: the model's devices, after the
    // one line that says so.
    EXPECT_EQ(lines, (QStringList{"quilvaron: no sound server; using the built-in audio model",
                                  "OUTPUT   Built-in Output                    BuiltInOutputDevice",
                                  "-        USB Headphones                     USBHeadphonesDevice"}));
}

TEST(Program, TerminationSignalsEndTheRunCleanly)
{
    for (const int signal : {SIGTERM, SIGINT}) {
        QProcess process;
        process.start(quilvaron::test::programPath(), {});
        ASSERT_TRUE(process.waitForStarted(10000));
        // Let the program reach its event loop before asking it to quit.
        process.waitForFinished(1500);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        ::kill(static_cast<pid_t>(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signal;
        EXPECT_EQ(process.exitCode(), 0) << "signal " << signal;
    }
}
