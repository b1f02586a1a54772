#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace quilvaron::test {

// A program the tests start (a sound server, a player, pactl), made with a
// plain fork and exec. QProcess starts its children in a way that
// ThreadSanitizer cannot follow, and from then on it loses track of the
// locks of every thread of the test (a correct std::mutex hand-over is
// reported as a race); a fork it intercepts.
class ChildProcess {
public:
    ChildProcess() = default;
    ~ChildProcess(); // kills it if it still runs
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program (looked up on PATH) with its standard output and
    // error into outputFile (else /dev/null), or into a pipe that
    // readOutput() reads when captureOutput is set. False when it cannot be
    // started.
    bool start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
               const QString& outputFile = {}, bool captureOutput = false);
    qint64 processId() const { return pid; }
    bool isRunning();
    // Waits for its end; false when it is still running after timeoutMs.
    bool waitForFinished(int timeoutMs);
    // 0 when it ended normally with status 0.
    int exitCode() const { return status; }
    // Everything it wrote until it closed its output, or the time ran out.
    QByteArray readOutput(int timeoutMs);
    // Ends it at once and reaps it.
    void kill();

private:
    pid_t pid = -1;
    int output = -1; // the read end of the captured output
    int status = -1;
};

} // namespace quilvaron::test
