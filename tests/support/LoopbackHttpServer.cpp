#include "LoopbackHttpServer.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWaitCondition>

namespace quilvaron::test {

struct LoopbackHttpServer::Shared {
    mutable QMutex mutex;
    mutable QWaitCondition arrived;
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
        if (!server->listen(QHostAddress::LocalHost, 0))
            return 0;
        connect(server, &QTcpServer::newConnection, this, &Worker::accept);
        return server->serverPort();
    }

private:
    void accept()
    {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void read(QTcpSocket* socket)
    {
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
        if (buffer.size() < headerEnd + 4 + length)
            return;
        request.body = buffer.mid(headerEnd + 4, length);
        buffers.remove(socket);

        Responder responder;
        {
            QMutexLocker lock(&shared->mutex);
            shared->requests.append(request);
            responder = shared->responder;
            shared->arrived.wakeAll();
        }
        const Reply reply = responder ? responder(request) : Reply{};
        if (reply.neverAnswer)
            return;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(reply.status) + " Status\r\n";
        response += "Content-Type: " + reply.contentType + "\r\n";
        response += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
        response += "Connection: close\r\n\r\n" + reply.body;
        socket->write(response);
        socket->disconnectFromHost();
    }

    std::shared_ptr<Shared> shared;
    QTcpServer* server = nullptr;
    QMap<QTcpSocket*, QByteArray> buffers;
};

LoopbackHttpServer::LoopbackHttpServer()
    : shared(std::make_shared<Shared>())
{
    worker = new Worker(shared);
    worker->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    thread.setObjectName(QStringLiteral("test.http"));
    thread.start();
    QMetaObject::invokeMethod(worker, [this] { port = worker->listen(); }, Qt::BlockingQueuedConnection);
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    thread.quit();
    thread.wait();
}

QString LoopbackHttpServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

void LoopbackHttpServer::setResponder(Responder responder)
{
    QMutexLocker lock(&shared->mutex);
    shared->responder = std::move(responder);
}

QList<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const
{
    QMutexLocker lock(&shared->mutex);
    return shared->requests;
}

bool LoopbackHttpServer::waitForRequests(int count, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&shared->mutex);
    while (shared->requests.size() < count) {
        if (!shared->arrived.wait(&shared->mutex, deadline))
            return shared->requests.size() >= count;
    }
    return true;
}

} // namespace quilvaron::test
