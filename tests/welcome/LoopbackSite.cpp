/*
 * Runs an HTTPS server inside the test process and writes its HTTP answers by hand. The
 * constructor loads the certificate and key, adds the certificate to the process's default
 * authorities and listens on a port the system picks, which url() puts into its addresses.
 * Incoming data on an accepted socket leads to answer(), which waits for a complete request,
 * records it under its path and then replies or stays silent as the route table says. serve() and
 * hold() write that table, and a later call for the same path replaces the earlier one. Sockets
 * are driven by signals, so the owning thread must run its event loop.
 */
#include "LoopbackSite.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <stdexcept>

namespace {

QByteArray readFile(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("cannot read ") + path);
    return file.readAll();
}

} // namespace

LoopbackSite::LoopbackSite()
{
    const QSslCertificate certificate(readFile(LOOPBACK_CERTIFICATE), QSsl::Pem);
    const QSslKey key(readFile(LOOPBACK_KEY), QSsl::Rsa, QSsl::Pem);

    QSslConfiguration trusted = QSslConfiguration::defaultConfiguration();
    // The default configuration outlives this object, so a second site in the same process finds
    // the certificate there and does not add it again.
    if (!trusted.caCertificates().contains(certificate)) {
        trusted.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(trusted);
    }

    QSslConfiguration serving = QSslConfiguration::defaultConfiguration();
    serving.setLocalCertificate(certificate);
    serving.setPrivateKey(key);
    serving.setPeerVerifyMode(QSslSocket::VerifyNone);
    server.setSslConfiguration(serving);
    connect(&server, &QTcpServer::pendingConnectionAvailable, this, [this] {
        // Takes connections until none is waiting, since several may have queued up before this
        // runs.
        while (auto* socket = qobject_cast<QSslSocket*>(server.nextPendingConnection())) {
            connect(socket, &QIODevice::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (!server.listen(QHostAddress::LocalHost))
        throw std::runtime_error("the loopback site cannot listen");
}

QString LoopbackSite::url(const QString& path) const
{
    return QStringLiteral("https://localhost:%1%2").arg(server.serverPort()).arg(path);
}

void LoopbackSite::serve(const QString& path, const QByteArray& body, int status)
{
    routes.insert(path, {body, status, false});
}

void LoopbackSite::hold(const QString& path)
{
    routes.insert(path, {QByteArray(), 0, true});
}

int LoopbackSite::totalRequests() const
{
    int total = 0;
    for (const int count : counts)
        total += count;
    return total;
}

void LoopbackSite::answer(QSslSocket* socket)
{
    // Requests are small: wait until the whole head and body are in.
    const QByteArray data = socket->peek(socket->bytesAvailable());
    const qsizetype headEnd = data.indexOf("\r\n\r\n");
    // peek() left the bytes in the socket, so returning here loses nothing: the next readyRead
    // sees the request from its start again.
    if (headEnd < 0)
        return;
    const QByteArray head = data.left(headEnd);
    qsizetype length = 0;
    for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    }
    // The 4 is the blank line "\r\n\r\n": a head of 100 bytes with a 20-byte body is complete at
    // 124.
    if (data.size() < headEnd + 4 + length)
        return;
    socket->readAll();
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    const QString target = requestLine.size() > 1 ? QString::fromLatin1(requestLine[1]) : QString();
    // Without a '?' indexOf gives -1, and left(-1) keeps the whole target.
    const QString path = target.left(target.indexOf(QLatin1Char('?')));
    counts[path] += 1;
    heads[path] = head;
    bodies[path] = data.mid(headEnd + 4, length);

    const auto route = routes.constFind(path);
    // A held request has been counted and recorded by now, so tests can wait for its arrival.
    if (route != routes.constEnd() && route->held)
        return;

    const int status = route == routes.constEnd() ? 404 : route->status;
    const QByteArray body = route == routes.constEnd() ? QByteArray() : route->body;
    QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) + (status < 300 ? " OK" : " Error") + "\r\n";
    reply += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(reply);
    socket->write(body);
    socket->disconnectFromHost();
}
