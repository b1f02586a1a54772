#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>

namespace quilvaron::test {

// A small HTTP server on 127.0.0.1 for tests, on a thread of its own (so a
// test may block its own thread while clients talk to it). It records every
// request and answers each as the responder says.
class LoopbackHttpServer {
public:
    struct Request {
        QByteArray method;
        QByteArray target; // path and query
        QMap<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
    };
    struct Reply {
        int status = 200;
        QByteArray body = "{}";
        QByteArray contentType = "application/json";
        bool neverAnswer = false; // keep the connection open and say nothing

        static Reply silence()
        {
            Reply reply;
            reply.neverAnswer = true;
            return reply;
        }
    };
    using Responder = std::function<Reply(const Request&)>;

    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>", no trailing "/".
    QString baseUrl() const;

    // Called on the server's thread; the default answers 200 "{}".
    void setResponder(Responder responder);

    QList<Request> requests() const;
    // Waits (blocking the caller) until at least count requests have arrived.
    bool waitForRequests(int count, int timeoutMs = 10000) const;

private:
    struct Shared;
    class Worker;
    class Thread;
    std::shared_ptr<Shared> shared;
    std::unique_ptr<Thread> thread;
    quint16 port = 0;
};

} // namespace quilvaron::test
