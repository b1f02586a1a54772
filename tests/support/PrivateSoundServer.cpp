/*
 * Runs a pulseaudio process whose socket, home and log lie in a temporary folder, and drives it
 * through pactl and pacat child processes. start() must succeed before pactl() or play() can reach
 * a server. Clients find it through the PULSE_SERVER address, which environment() gives to child
 * processes and useInThisProcess() sets for the test itself. play() writes a tone to a file and
 * starts a player on it, and the player objects are kept until the destructor.
 */
#include "PrivateSoundServer.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

namespace quilvaron::test {

namespace {

constexpr int kStartTimeoutMs = 10000;

} // namespace

PrivateSoundServer::PrivateSoundServer() = default;

PrivateSoundServer::~PrivateSoundServer()
{
    // Players go first, while their server is still there.
    players.clear(); // each is killed
    kill();
}

QString PrivateSoundServer::address() const
{
    // Must stay the same path as the socket given to the protocol module in start().
    return QStringLiteral("unix:%1/native").arg(folder.path());
}

void PrivateSoundServer::useInThisProcess() const
{
    // Changes the whole process, and nothing here takes it back when the server is gone.
    qputenv("PULSE_SERVER", address().toUtf8());
}

QProcessEnvironment PrivateSoundServer::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), address());
    environment.insert(QStringLiteral("HOME"), folder.path());
    return environment;
}

bool PrivateSoundServer::start(const QStringList& modules, QString* reason)
{
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty()) {
        *reason = QStringLiteral("pulseaudio, pactl or pacat is not installed (scripts/packages.txt lists them)");
        return false;
    }
    if (!folder.isValid()) {
        *reason = QStringLiteral("no temporary folder");
        return false;
    }
    QFile::setPermissions(folder.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // "-n" skips the default script, so only the modules named here are loaded. Without
    // daemonizing, the server remains our direct child and kill() reaches it. The idle time of -1
    // keeps it alive while no client is connected.
    QStringList arguments{QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                          QStringLiteral("--disallow-exit"), QStringLiteral("--use-pid-file=no"),
                          QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                          QStringLiteral("module-native-protocol-unix socket=%1/native").arg(folder.path())};
    for (const QString& module : modules)
        arguments << QStringLiteral("-L") << module;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
    environment.insert(QStringLiteral("HOME"), folder.path());
    // Without the session bus and display variables the server is not pointed at the user's
    // desktop session.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    if (!server.start(program, arguments, environment, folder.filePath(QStringLiteral("server.log")))) {
        *reason = QStringLiteral("pulseaudio did not start");
        return false;
    }
    // Ready when pactl gets an answer (usually within 50 ms).
    bool answered = false;
    QTest::qWaitFor([&] {
        // Tests for null, not empty, because pactl() returns null only on failure. A server that
        // has died ends the wait at once instead of using up the timeout.
        answered = server.isRunning() && !pactl({QStringLiteral("info")}).isNull();
        return answered || !server.isRunning();
    }, kStartTimeoutMs);
    if (answered)
        return true;
    QFile log(folder.filePath(QStringLiteral("server.log")));
    log.open(QIODevice::ReadOnly);
    *reason = QStringLiteral("pulseaudio did not answer: %1").arg(QString::fromLocal8Bit(log.readAll().right(600)));
    return false;
}

void PrivateSoundServer::kill()
{
    server.kill();
}

QString PrivateSoundServer::pactl(const QStringList& arguments) const
{
    ChildProcess process;
    if (!process.start(QStringLiteral("pactl"), arguments, environment(), {}, true))
        return {};
    // Read before waiting for the end: a child that fills the pipe would block on its write and
    // never finish.
    const QByteArray printed = process.readOutput(10000);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    const QString output = QString::fromUtf8(printed);
    return output.isNull() ? QStringLiteral("") : output; // empty, not null: it succeeded
}

QString PrivateSoundServer::toneFile(double frequency, double amplitude, double seconds, int rate)
{
    // The number rises with each call, so a new tone never overwrites a file that a player is
    // still reading.
    const QString path = folder.filePath(QStringLiteral("tone%1.raw").arg(tones++));
    // Half a second at 48000 gives 24000 frames, so 48000 floats with two channels, or 192000
    // bytes.
    const auto frames = std::size_t(seconds * rate);
    std::vector<float> samples(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        const auto value = float(amplitude * std::sin(2.0 * std::numbers::pi * frequency * double(i) / rate));
        // Both channels carry the same sample, left and right interleaved.
        samples[2 * i] = samples[2 * i + 1] = value;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // Raw samples without a header, so play() has to tell pacat the format, rate and channel
    // count.
    file.write(reinterpret_cast<const char*>(samples.data()), qint64(samples.size() * sizeof(float)));
    return path;
}

ChildProcess* PrivateSoundServer::play(const QString& sink, double frequency, double amplitude,
                                   const QString& applicationName, const QString& applicationId, double seconds,
                                   int rate)
{
    const QString tone = toneFile(frequency, amplitude, seconds, rate);
    if (tone.isEmpty())
        return nullptr;
    auto player = std::make_unique<ChildProcess>();
    if (!player->start(QStringLiteral("pacat"),
                       {QStringLiteral("--playback"), QStringLiteral("--device=%1").arg(sink),
                        QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(rate),
                        QStringLiteral("--channels=2"), QStringLiteral("--latency-msec=20"),
                        QStringLiteral("--property=application.name=%1").arg(applicationName),
                        QStringLiteral("--property=application.id=%1").arg(applicationId), tone},
                       environment()))
        return nullptr;
    players.push_back(std::move(player));
    // The vector holds pointers, so this one stays valid when later players make it grow.
    return players.back().get();
}

void PrivateSoundServer::stopPlayer(ChildProcess* player)
{
    // The object stays in players, so the caller's pointer does not dangle after this.
    if (player)
        player->kill();
}

} // namespace quilvaron::test
