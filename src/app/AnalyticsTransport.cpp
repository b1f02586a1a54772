/*
 * Carries the SDK's HTTP calls as blocking requests. send() builds the request, registers the
 * reply, waits in a local event loop and turns the outcome into the SDK's response. close() may
 * come from another thread: the mutex guards the closed flag and the set of replies, and aborts
 * are posted to the thread that owns each reply.
 */
#include "AnalyticsTransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace quilvaron {

AnalyticsTransport::AnalyticsTransport(QString serverUrl)
    : serverUrl(std::move(serverUrl))
{
}

cly::HTTPClientFunction AnalyticsTransport::function(std::shared_ptr<AnalyticsTransport> transport)
{
    return [transport](bool usePost, const std::string& path, const std::string& data) {
        return transport->send(usePost, path, data);
    };
}

cly::HTTPResponse AnalyticsTransport::send(bool usePost, const std::string& path, const std::string& data)
{
    cly::HTTPResponse response{false, nullptr};
    if (!QCoreApplication::instance() || serverUrl.isEmpty())
        return response;

    QString address = serverUrl + QString::fromStdString(path);
    if (!usePost)
        address += QLatin1Char('?') + QString::fromStdString(data);

    QNetworkAccessManager manager;
    QNetworkRequest request{QUrl(address)};
    QNetworkReply* reply = nullptr;
    if (usePost) {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-www-form-urlencoded"));
        reply = manager.post(request, QByteArray::fromStdString(data));
    } else {
        reply = manager.get(request);
    }

    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (track(reply)) {
        // A reply that has already finished will not emit the signal again, so entering the loop
        // then would block with nothing to end it.
        if (!reply->isFinished())
            loop.exec();
        untrack(reply);
    } else {
        reply->abort();
    }

    if (reply->error() == QNetworkReply::NoError) {
        response.success = true;
        // Parsing without exceptions marks bad input as discarded. A body that is not JSON still
        // counts as success, with an empty object as its data.
        response.data = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
        if (response.data.is_discarded())
            response.data = nlohmann::json::object();
    }
    // The manager deletes the reply with itself.
    reply->deleteLater();
    return response;
}

void AnalyticsTransport::close()
{
    // Sharing the lock with track() leaves no gap: a reply is either in the set and gets aborted
    // here, or finds closed set and is refused.
    std::lock_guard lock(mutex);
    closed = true;
    for (QNetworkReply* reply : inFlight)
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool AnalyticsTransport::track(QNetworkReply* reply)
{
    std::lock_guard lock(mutex);
    if (closed)
        return false;
    inFlight.insert(reply);
    return true;
}

void AnalyticsTransport::untrack(QNetworkReply* reply)
{
    std::lock_guard lock(mutex);
    inFlight.erase(reply);
}

} // namespace quilvaron
