/*
 * Runs a QTcpServer in the event loop of its own thread, gathers the bytes of each socket until a
 * whole request is there, records it and writes the responder's reply. The test's thread and the
 * server's thread share requests and responder through Shared, under its mutex. The port comes
 * back through a promise, so the constructor returns only once listening has succeeded or failed.
 */
#include "LoopbackHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace quilvaron::test {

// Standard-library locks, which ThreadSanitizer sees (Qt's own are not
// instrumented in this build).
struct LoopbackHttpServer::Shared {
    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    QList<Request> requests;
    Responder responder;
};

class LoopbackHttpServer::Worker : public QObject {
public:
    explicit Worker(std::shared_ptr<Shared> shared)
        : shared(std::move(shared))
    {
    }

    quint16 listen()
    {
        server = new QTcpServer(this);
        // Port 0 lets the system pick a free one, so servers can run side by side; a returned 0
        // means that listening failed.
        if (!server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server, &QTcpServer::newConnection, this, &Worker::accept);
        return server->serverPort();
    }

private:
    void accept()
    {
        // One signal may stand for several waiting connections, so the queue is emptied.
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket)
    {
        // A request may arrive in pieces: the bytes pile up here, and the headers are parsed
        // afresh on each call until the body is complete.
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        Request request;
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const qsizetype length = request.headers.value("content-length", "0").toLongLong();
        // The 4 is the blank line's "\r\n\r\n": with headerEnd 60 and a length of 10, 74 bytes are
        // needed.
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        // This ends the life of what buffer refers to; the body was copied out before.
        buffers.remove(socket);

        Responder responder;
        {
            // The request is recorded before it is answered, so a client that has its reply will
            // find its request in requests(). The responder is copied and called after the lock is
            // released, so it may itself call requests() or setResponder() without a deadlock.
            std::lock_guard lock(shared->mutex);
            shared->requests.append(request);
            responder = shared->responder;
            shared->arrived.notify_all();
        }
        const Reply reply = responder ? responder(request) : Reply{};
        if (reply.neverAnswer)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        response += "Content-Type: " + reply.contentType + "\r\n";
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n" + reply.body;
        socket->write(response);
        // Closes only after the pending bytes are written.
        socket->disconnectFromHost();
    }

    std::shared_ptr<Shared> shared;
    QTcpServer* server = nullptr;
    QMap<QTcpSocket*, QByteArray> buffers;
};

// The server lives wholly on its thread: made, listening and deleted there,
// with nothing handed over through a queued call.
class LoopbackHttpServer::Thread : public QThread {
public:
    explicit Thread(std::shared_ptr<Shared> shared)
        : shared(std::move(shared))
    {
    }

    quint16 startListening()
    {
        start();
        // Blocks until run() has set the port. A promise gives out its future once, so this can be
        // called only once.
        return listening.get_future().get();
    }

protected:
    void run() override
    {
        // On the stack of run(), so the worker, its server and its sockets are made and destroyed
        // on this thread.
        Worker worker(shared);
        listening.set_value(worker.listen());
        exec();
    }

private:
    std::shared_ptr<Shared> shared;
    std::promise<quint16> listening;
};

LoopbackHttpServer::LoopbackHttpServer()
    : shared(std::make_shared<Shared>())
    , thread(std::make_unique<Thread>(shared))
{
    thread->setObjectName(QStringLiteral("test.http"));
    port = thread->startListening();
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    thread->quit();
    // The thread must have ended before its QThread object is destroyed.
    thread->wait();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void LoopbackHttpServer::setResponder(Responder responder)
{
    std::lock_guard lock(shared->mutex);
    shared->responder = std::move(responder);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    std::lock_guard lock(shared->mutex);
    return shared->requests;
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock lock(shared->mutex);
    // Returns at once when enough requests are already there, since the predicate is tested before
    // waiting.
    return shared->arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return shared->requests.size() >= count; });
}

} // namespace quilvaron::test
