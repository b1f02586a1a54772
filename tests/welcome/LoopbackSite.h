#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslServer>
#include <QString>

// A small HTTPS server on 127.0.0.1 that stands in for the maker's site: it
// answers requests from a table of paths (the query does not count) and
// counts what it was asked; a path can also be held, never answered.
// Its certificate (made at build time for "localhost") is added to the
// process's trusted authorities, so clients need no settings of their own.
class LoopbackSite : public QObject {
    Q_OBJECT

public:
    LoopbackSite();

    // The URL of a path on this server, e.g. url("/loop.webp").
    QString url(const QString& path) const;
    void serve(const QString& path, const QByteArray& body, int status = 200);
    // Requests for the path get no answer until the site goes.
    void hold(const QString& path);
    int requests(const QString& path) const { return counts.value(path); }
    // The last request for a path: its head (request line and headers) and body.
    QByteArray lastHead(const QString& path) const { return heads.value(path); }
    QByteArray lastBody(const QString& path) const { return bodies.value(path); }
    int totalRequests() const;

private:
    void answer(QSslSocket* socket);

    struct Route {
        QByteArray body;
        int status = 200;
        bool held = false;
    };
    QSslServer server;
    QHash<QString, Route> routes;
    QHash<QString, int> counts;
    QHash<QString, QByteArray> heads;
    QHash<QString, QByteArray> bodies;
};
