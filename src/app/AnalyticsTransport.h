#pragma once

#include "analytics/Countly.h"

#include <QString>

#include <memory>
#include <mutex>
#include <set>

class QNetworkReply;

namespace quilvaron {

// The analytics client's HTTP transport over Qt Network, called on the
// SDK's own threads. Each call makes its own network manager and event loop
// on the calling thread and blocks that thread until the reply is complete,
// so calls from several threads at once share nothing but the list of
// replies in flight.
class AnalyticsTransport {
public:
    // serverUrl: scheme and host, no trailing "/". Empty: every call fails at
    // once without touching the network.
    explicit AnalyticsTransport(QString serverUrl);

    cly::HTTPResponse send(bool usePost, const std::string& path, const std::string& data);

    // Aborts the calls in flight and makes every later call fail at once, so
    // that a server that never answers cannot hold up the SDK's stop.
    void close();

    // The transport as the SDK's HTTP function; it keeps the transport alive.
    static cly::HTTPClientFunction function(std::shared_ptr<AnalyticsTransport> transport);

private:
    bool track(QNetworkReply* reply);
    void untrack(QNetworkReply* reply);

    const QString serverUrl;
    std::mutex mutex;
    bool closed = false;
    std::set<QNetworkReply*> inFlight;
};

} // namespace quilvaron
