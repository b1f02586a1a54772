#pragma once

// The analytics client's one state record, as plain data: Countly runs the
// client on it, AnalyticsModel reads it and resets it (private to this layer).
// Everything is guarded by `mutex`; the transport is never called with it held.

#include "analytics/RequestForm.h"
#include "analytics/Transport.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace cly {

struct QueuedRequest {
    std::uint64_t serial = 0;
    std::string body;
};

// Everything but the synchronisation and the threads, so that a reset can
// start again from a fresh value.
struct ClientValues {
    using Clock = std::chrono::steady_clock;

    // Settings.
    std::string deviceId;
    bool manualSessions = false;
    SHA256Function sha256;
    HTTPClientFunction transport;
    RequestFields metrics;
    bool alwaysPost = false;
    std::chrono::milliseconds updateInterval{60000};
    bool immediateStop = false;

    // Running state.
    bool started = false;
    bool stopping = false;
    std::string appKey;
    std::string host;
    int port = -1;
    bool sessionOpen = false;
    Clock::time_point sessionBegan;

    // What the server's behaviour settings can change.
    std::size_t eventQueueLimit = 100;
    std::size_t requestQueueLimit = 1000;
    std::chrono::hours fetchInterval{4};
    bool tracking = true;
    bool networking = true;

    std::deque<QueuedRequest> requests;
    std::uint64_t nextSerial = 1;
    nlohmann::json events = nlohmann::json::array();

    // Observation and the hand-driven part of the clock.
    Clock::duration clockOffset{};
    int starts = 0;
    int wakes = 0;
    int fetches = 0;
    int droppedRequests = 0;

    Clock::time_point now() const { return Clock::now() + clockOffset; }
    // The real time at which the model clock reaches `when`.
    Clock::time_point realTimeOf(Clock::time_point when) const { return when - clockOffset; }
};

struct ClientState : ClientValues {
    ClientState() = default;
    // A client still running at exit is stopped, so its threads end first.
    ~ClientState();

    std::mutex mutex;
    // Signalled on stop, on a clock advance and when a wake or a fetch ends.
    std::condition_variable changed;

    std::thread updateThread;
    std::thread firstFetchThread;
    std::thread fetchTimerThread;
};

ClientState& clientState();

} // namespace cly
