#pragma once

// Control and observation of the analytics SDK stand-in, for tests and
// development runs: the client's clock, driven by hand; its wakes and
// behaviour-settings fetches, counted and awaited; what it has queued and
// what it was configured with. Any thread.

#include <chrono>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace quilvaron::analytics {

class AnalyticsModel {
public:
    // Moves the client's clock forward: the update thread wakes when its
    // interval has passed on this clock, the behaviour-settings timer
    // likewise, and session durations and timestamps count it too. Real
    // time keeps running as well.
    static void advanceClock(std::chrono::milliseconds by);

    // Completed wakes of the update thread since the last reset.
    static int wakes();
    // Waits until `count` wakes have completed; false after the timeout.
    static bool waitForWakes(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Behaviour-settings fetches made (answered or not) since the last reset.
    static int behaviourFetches();
    static bool waitForBehaviourFetches(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // The queued "/i" request bodies, oldest first.
    static std::vector<std::string> queuedRequests();
    // Events recorded but not yet packed into a request.
    static std::size_t pendingEvents();
    // Requests dropped from a full queue.
    static int droppedRequests();

    static bool isStarted();
    // How many times start() has configured and started the client.
    static int starts();
    static bool isSessionOpen();

    // What the client was configured with.
    struct Configuration {
        std::string deviceId;
        bool manualSessionControl = false;
        bool hasSha256 = false;
        bool hasHttpClient = false;
        std::map<std::string, std::string> metrics;
        bool alwaysUsePost = false;
        std::chrono::milliseconds updateInterval{};
        bool immediateRequestOnStop = false;
        std::string appKey;
        std::string host;
        int port = -1;
    };
    static Configuration configuration();

    // The limits and switches in force (the server's behaviour settings can
    // change them).
    static std::size_t eventQueueLimit();
    static std::size_t requestQueueLimit();
    static std::chrono::hours behaviourFetchInterval();
    static bool trackingEnabled();
    static bool networkingEnabled();

    // Stops the client and forgets everything: settings, queue, counters, clock.
    static void reset();
};

} // namespace quilvaron::analytics
