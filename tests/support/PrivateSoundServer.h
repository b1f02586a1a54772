#pragma once

#include "ChildProcess.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace quilvaron::test {

// A sound server of the test's own: pulseaudio without D-Bus (it runs as
// root too), its socket, runtime and home folders in a temporary folder,
// stopped by its process id. Players are pacat processes playing generated
// tones with the application name and id the test gives. Every program is a
// ChildProcess, so that these tests can run under ThreadSanitizer.
class PrivateSoundServer {
public:
    PrivateSoundServer();
    ~PrivateSoundServer();
    PrivateSoundServer(const PrivateSoundServer&) = delete;
    PrivateSoundServer& operator=(const PrivateSoundServer&) = delete;

    // Starts the server with these modules (each "module-name arg=value ..."
    // after the native protocol's) and waits until it answers. False, with
    // the reason, when it cannot be started here.
    bool start(const QStringList& modules, QString* reason);
    // The server's address for PULSE_SERVER.
    QString address() const;
    // Points this process's clients (PULSE_SERVER) at the server.
    void useInThisProcess() const;
    // The environment a program run against the server needs.
    QProcessEnvironment environment() const;
    // Ends the server at once (as a crash would).
    void kill();

    // pactl against the server; its standard output, or a null string when it
    // failed.
    QString pactl(const QStringList& arguments) const;

    // A player of a stereo float sine on the sink for `seconds`; null when
    // pacat could not start. The server owns it until stopPlayer or the end.
    ChildProcess* play(const QString& sink, double frequency, double amplitude, const QString& applicationName,
                       const QString& applicationId, double seconds = 60.0, int rate = 48000);
    void stopPlayer(ChildProcess* player);

private:
    QString toneFile(double frequency, double amplitude, double seconds, int rate);

    QTemporaryDir folder;
    ChildProcess server;
    std::vector<std::unique_ptr<ChildProcess>> players;
    int tones = 0;
};

} // namespace quilvaron::test
