/*
 * Runs a program by fork and exec, optionally capturing its standard output through a pipe. A
 * positive pid means a child that has not been reaped yet; isRunning and kill both reap it and
 * reset the pid, and waitForFinished relies on isRunning for that. The pipe's read end has its own
 * lifetime, so output can still be read after the child has ended.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace quilvaron::test {

namespace {

// Null-terminated arrays for exec, made before the fork: the child of a
// threaded process may only call async-signal-safe functions.
struct Strings {
    explicit Strings(const QStringList& list)
    {
        for (const QString& item : list)
            bytes.push_back(item.toLocal8Bit());
        // The pointers refer into the byte arrays, so they are taken only once that list is
        // complete, and the object must live until exec.
        for (QByteArray& item : bytes)
            pointers.push_back(item.data());
        pointers.push_back(nullptr);
    }
    std::vector<QByteArray> bytes;
    std::vector<char*> pointers;
};

// poll waits without limit on a negative timeout, so the value is held at 0 or above.
int remaining(const QDeadlineTimer& deadline)
{
    return int(std::max<qint64>(deadline.remainingTime(), 0));
}

} // namespace

ChildProcess::~ChildProcess()
{
    kill();
}

bool ChildProcess::start(const QString& program, const QStringList& arguments,
                         const QProcessEnvironment& environment, const QString& outputFile, bool captureOutput)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty() || pid > 0)
        return false;
    const QByteArray file = path.toLocal8Bit();
    const Strings argv(QStringList{program} + arguments);
    const Strings envp(environment.toStringList());
    const QByteArray outputPath = outputFile.isEmpty() ? QByteArrayLiteral("/dev/null") : outputFile.toLocal8Bit();
    int pipeEnds[2] = {-1, -1};
    // Close-on-exec keeps the pipe's own descriptors out of the new program. The copy made by dup2
    // lacks that flag, so standard output survives.
    if (captureOutput && pipe2(pipeEnds, O_CLOEXEC) < 0)
        return false;

    pid = fork();
    if (pid == 0) {
        int to = captureOutput ? pipeEnds[1] : open(outputPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and buffered output inherited from the parent.
        if (to < 0)
            _exit(127);
        dup2(to, STDOUT_FILENO);
        dup2(captureOutput ? open("/dev/null", O_WRONLY) : to, STDERR_FILENO);
        const int nothing = open("/dev/null", O_RDONLY);
        dup2(nothing, STDIN_FILENO);
        execve(file.constData(), argv.pointers.data(), envp.pointers.data());
        // Reached only when execve fails. start has still returned true by then, and the failure
        // shows up as exit status 127.
        _exit(127);
    }
    if (captureOutput) {
        // While the parent holds a write end, reading would never reach end of file.
        close(pipeEnds[1]);
        output = pipeEnds[0];
    }
    return pid > 0;
}

bool ChildProcess::isRunning()
{
    if (pid <= 0)
        return false;
    int raw = 0;
    if (waitpid(pid, &raw, WNOHANG) == 0)
        return true;
    // A child ended by a signal has no exit code and is recorded as -1.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    pid = -1;
    return false;
}

bool ChildProcess::waitForFinished(int timeoutMs)
{
    if (pid <= 0)
        return true;
    // The process's own descriptor becomes readable when it ends.
    const int handle = int(syscall(SYS_pidfd_open, pid, 0));
    const QDeadlineTimer deadline(timeoutMs);
    while (isRunning()) {
        if (deadline.hasExpired()) {
            if (handle >= 0)
                close(handle);
            return false;
        }
        if (handle >= 0) {
            pollfd ended{handle, POLLIN, 0};
            poll(&ended, 1, remaining(deadline));
        } else {
            poll(nullptr, 0, 5); // no process descriptors here: look again shortly
        }
    }
    if (handle >= 0)
        close(handle);
    return true;
}

QByteArray ChildProcess::readOutput(int timeoutMs)
{
    QByteArray all;
    const QDeadlineTimer deadline(timeoutMs);
    // On a timeout the partial output is returned and the pipe stays open, so a later call can
    // continue. End of file or a read error closes it.
    while (output >= 0 && !deadline.hasExpired()) {
        pollfd readable{output, POLLIN, 0};
        if (poll(&readable, 1, remaining(deadline)) <= 0)
            break;
        char chunk[4096];
        const ssize_t count = read(output, chunk, sizeof chunk);
        if (count <= 0) {
            close(output);
            output = -1;
            break;
        }
        all.append(chunk, count);
    }
    return all;
}

void ChildProcess::kill()
{
    if (output >= 0) {
        close(output);
        output = -1;
    }
    if (pid <= 0)
        return;
    ::kill(pid, SIGKILL);
    int raw = 0;
    // SIGKILL cannot be caught, so this blocking wait collects the child and leaves no zombie.
    waitpid(pid, &raw, 0);
    pid = -1;
}

} // namespace quilvaron::test
