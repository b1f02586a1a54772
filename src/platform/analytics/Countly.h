#pragma once

// The analytics SDK stand-in: the process-wide client of the analytics
// server. It keeps the requests it makes in an in-memory queue and sends them
// from an update thread of its own through the HTTP function the application
// supplies; it never opens a connection itself. Control and observation:
// analytics/AnalyticsModel.h.
//
// The settings (device id, session control, the two functions, metrics, POST,
// interval, immediate stop) are accepted only before start(); operations
// other than settings do nothing before start(). Refusals are silent.
// Every operation may be called from any thread.

#include "analytics/Transport.h"

#include <cstddef>
#include <map>
#include <string>

namespace cly {

inline constexpr const char* kSdkName = "cpp-native-unknown";
inline constexpr const char* kSdkVersion = "26.1.1";

class Countly {
public:
    static Countly& getInstance();

    Countly(const Countly&) = delete;
    Countly& operator=(const Countly&) = delete;

    // Settings, before start() only.
    void setDeviceID(const std::string& value, bool sameUser = false);
    // No session begins or ends by itself and no periodic session update is
    // sent; queued events are packed at each wake instead.
    void enableManualSessionControl();
    void setSha256(SHA256Function function);
    void setHTTPClient(HTTPClientFunction function);
    void setMetrics(const std::string& os, const std::string& osVersion, const std::string& device,
                    const std::string& resolution, const std::string& carrier, const std::string& appVersion);
    void alwaysUsePost(bool value);
    void setUpdateInterval(std::size_t milliseconds);
    // stop() wakes the update thread at once instead of letting it finish
    // its interval.
    void enableImmediateRequestOnStop();

    // Starts the client: the first behaviour-settings fetch on a thread of
    // its own, the timer thread that repeats it, and with startThread the
    // update thread. The port is kept for the SDK's own transport, which
    // this client does not have.
    void start(const std::string& appKey, const std::string& host, int port = -1, bool startThread = false);
    // Ends every thread of the client without a last send. What is queued
    // stays in memory; settings may be changed and start() called again.
    void stop();

    // False when refused (before start, a session already open / none open).
    bool beginSession();
    bool endSession();

    void RecordEvent(const std::string& key, int count);
    void RecordEvent(const std::string& key, const std::map<std::string, std::string>& segmentation, int count);
    void setCustomUserDetails(const std::map<std::string, std::string>& value);

private:
    Countly() = default;
};

} // namespace cly
