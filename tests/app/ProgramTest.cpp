// Runs the built program itself: its help and version output, and an orderly
// exit when the system asks it to quit.
#include "TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/stat.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun runProgram(const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(quilvaron::test::programPath(), arguments);
    if (!process.waitForFinished(20000)) {
        ADD_FAILURE() << "the program did not end: " << arguments.join(' ').toStdString();
        process.kill();
        process.waitForFinished(5000);
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardOutput()),
            QString::fromLocal8Bit(process.readAllStandardError())};
}

// A display name that no X server on this machine answers to.
QString unusedXDisplay()
{
    for (int number = 900;; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
}

// What /proc tells of a running process: whether it has a handler for a
// signal, and whether one of its threads has the given name.
bool catchesSignal(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1u;
    }
    return false;
}

bool hasThread(qint64 pid, const QByteArray& name)
{
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + u'/' + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name)
            return true;
    }
    return false;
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

// A signal that comes while the program is still starting (its DSP thread not
// yet running) ends the run in the same orderly way once the event loop runs.
TEST(Program, ASignalDuringStartUpEndsTheRunInOrder)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        bool caughtEarly = false;
        for (int attempt = 0; attempt < 5 && !caughtEarly; ++attempt) {
            QProcess process;
            process.start(quilvaron::test::programPath(), {});
            ASSERT_TRUE(process.waitForStarted(10000));
            const qint64 pid = process.processId();
            QElapsedTimer waited;
            waited.start();
            while (!catchesSignal(pid, signal) && process.state() == QProcess::Running && waited.elapsed() < 10000) {
            }
            ASSERT_TRUE(catchesSignal(pid, signal)) << "signal " << signal << " is never caught";
            caughtEarly = !hasThread(pid, "quilvaron.dsp");
            ::kill(static_cast<pid_t>(pid), signal);
            ASSERT_TRUE(process.waitForFinished(20000));
            EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "signal " << signal;
            EXPECT_EQ(process.exitCode(), 0) << "signal " << signal << ": "
                                             << process.readAllStandardError().toStdString();
        }
        EXPECT_TRUE(caughtEarly) << "signal " << signal << " was only caught once the program had started";
    }
}

// A display that is named but cannot be reached: --help and --version still
// answer, every other run ends with a message and exit code 1.
TEST(Program, AnUnreachableDisplayEndsTheRunWithAMessage)
{
    struct Case {
        const char* name;
        QString display;
        QString wayland;
    };
    const Case cases[] = {
        {"an X display with no server", unusedXDisplay(), {}},
        {"a display name that is no name", QStringLiteral("garbage"), {}},
        {"a missing Wayland socket", {}, QStringLiteral("quilvaron-no-such-socket")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        if (!c.display.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), c.display);
        if (!c.wayland.isEmpty())
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"), c.wayland);

        const ProgramRun version = runProgram({"--version"}, environment);
        EXPECT_EQ(version.exitCode, 0) << version.err.toStdString();
        EXPECT_EQ(version.out.trimmed(), "quilvaron 0.3.0");
        const ProgramRun help = runProgram({"--help"}, environment);
        EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
        EXPECT_TRUE(help.out.contains("--preview-scale"));

        const QString message = QStringLiteral("quilvaron: cannot open the display \"%1\"")
                                    .arg(c.display.isEmpty() ? c.wayland : c.display);
        for (const QStringList& arguments : {QStringList{}, QStringList{"--source", "list"}}) {
            const ProgramRun run = runProgram(arguments, environment);
            EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString() << ": " << run.err.toStdString();
            EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
        }
    }
}

// A FIFO where the settings file belongs would block any reader; the program
// starts on its defaults instead and leaves the FIFO alone.
TEST(Program, AFifoInPlaceOfTheSettingsFileDoesNotHoldUpTheStart)
{
    QTemporaryDir config;
    ASSERT_TRUE(QDir(config.path()).mkpath(QStringLiteral("Veltragonics")));
    const QString fifo = config.filePath(QStringLiteral("Veltragonics/quilvaron.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const ProgramRun run = runProgram({"--source", "list"}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("is not a regular file")), 1) << run.err.toStdString();

    struct stat status = {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// A screen of 256 colours, on an X server of the test's own: the windows
// cannot be painted there, which the program says once, and it keeps the log
// quiet while it draws on (its one-frame image is still written).
TEST(Program, AnEightBitScreenIsReportedOnceAndTheLogStaysQuiet)
{
    QTemporaryDir dir;
    const QString displayFile = dir.filePath(QStringLiteral("display"));
    QProcess server;
    server.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                        QStringLiteral("exec Xvfb -displayfd 3 -noreset -screen 0 1280x800x8 -nolisten tcp 3>\"$0\""),
                                        displayFile});
    ASSERT_TRUE(server.waitForStarted(10000));
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        server.waitForFinished(10000);
    });
    QByteArray display;
    QElapsedTimer waited;
    waited.start();
    while (!display.endsWith('\n') && server.state() == QProcess::Running && waited.elapsed() < 30000) {
        server.waitForReadyRead(50); // also lets the server's output go by
        QFile file(displayFile);
        if (file.open(QIODevice::ReadOnly))
            display = file.readAll();
    }
    ASSERT_TRUE(display.endsWith('\n')) << "the 8-bit X server did not start: "
                                        << server.readAllStandardError().toStdString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display.trimmed()));
    environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    const QString shot = dir.filePath(QStringLiteral("frame.png"));
    const ProgramRun run = runProgram({QStringLiteral("--shot"), shot}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(shot)) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("quilvaron: the windows cannot be painted on this screen (8-bit colour)")), 1)
        << run.err.toStdString();
    // 121 frames are drawn before the shot; a message per frame would be hundreds.
    EXPECT_LE(run.err.count(QStringLiteral("QPainter")), 4) << run.err.toStdString();
}
