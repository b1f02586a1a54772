/*
 * Gives tests and development runs a view of the analytics client's shared state record. The
 * getters go through read(), which takes a value out under the mutex, and the waiting calls sleep
 * on the record's condition variable until a counter is high enough. Only advanceClock() and
 * reset() change the record, and both then notify, so that sleeping threads check their conditions
 * again. Values from two separate calls may belong to different moments.
 */
#include "analytics/AnalyticsModel.h"

#include "ClientState.h"
#include "analytics/Countly.h"

namespace quilvaron::analytics {
namespace {

using cly::ClientState;
using cly::clientState;

// Returns by value: plain auto drops references, so the result stays valid after the lock is
// released.
template <class Read>
auto read(Read reader)
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    return reader(s);
}

bool waitFor(int count, std::chrono::milliseconds timeout, int ClientState::*counter)
{
    ClientState& s = clientState();
    std::unique_lock lock(s.mutex);
    // The count is a total since the last reset, not a number of further ones: with 3 wakes
    // already done, waiting for 3 returns true at once.
    return s.changed.wait_for(lock, timeout, [&] { return s.*counter >= count; });
}

} // namespace

void AnalyticsModel::advanceClock(std::chrono::milliseconds by)
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    s.clockOffset += by;
    // A thread asleep until a real-time deadline has to work it out again from the new offset;
    // without the signal it would sleep on to the old one.
    s.changed.notify_all();
}

int AnalyticsModel::wakes()
{
    return read([](ClientState& s) { return s.wakes; });
}

bool AnalyticsModel::waitForWakes(int count, std::chrono::milliseconds timeout)
{
    return waitFor(count, timeout, &ClientState::wakes);
}

int AnalyticsModel::behaviourFetches()
{
    return read([](ClientState& s) { return s.fetches; });
}

bool AnalyticsModel::waitForBehaviourFetches(int count, std::chrono::milliseconds timeout)
{
    return waitFor(count, timeout, &ClientState::fetches);
}

std::vector<std::string> AnalyticsModel::queuedRequests()
{
    return read([](ClientState& s) {
        std::vector<std::string> bodies;
        for (const cly::QueuedRequest& request : s.requests)
            bodies.push_back(request.body);
        return bodies;
    });
}

std::size_t AnalyticsModel::pendingEvents()
{
    return read([](ClientState& s) { return s.events.size(); });
}

int AnalyticsModel::droppedRequests()
{
    return read([](ClientState& s) { return s.droppedRequests; });
}

bool AnalyticsModel::isStarted()
{
    return read([](ClientState& s) { return s.started; });
}

int AnalyticsModel::starts()
{
    return read([](ClientState& s) { return s.starts; });
}

bool AnalyticsModel::isSessionOpen()
{
    return read([](ClientState& s) { return s.sessionOpen; });
}

AnalyticsModel::Configuration AnalyticsModel::configuration()
{
    return read([](ClientState& s) {
        Configuration c;
        c.deviceId = s.deviceId;
        c.manualSessionControl = s.manualSessions;
        c.hasSha256 = static_cast<bool>(s.sha256);
        c.hasHttpClient = static_cast<bool>(s.transport);
        c.metrics = s.metrics;
        c.alwaysUsePost = s.alwaysPost;
        c.updateInterval = s.updateInterval;
        c.immediateRequestOnStop = s.immediateStop;
        c.appKey = s.appKey;
        c.host = s.host;
        c.port = s.port;
        return c;
    });
}

std::size_t AnalyticsModel::eventQueueLimit()
{
    return read([](ClientState& s) { return s.eventQueueLimit; });
}

std::size_t AnalyticsModel::requestQueueLimit()
{
    return read([](ClientState& s) { return s.requestQueueLimit; });
}

std::chrono::hours AnalyticsModel::behaviourFetchInterval()
{
    return read([](ClientState& s) { return s.fetchInterval; });
}

bool AnalyticsModel::trackingEnabled()
{
    return read([](ClientState& s) { return s.tracking; });
}

bool AnalyticsModel::networkingEnabled()
{
    return read([](ClientState& s) { return s.networking; });
}

void AnalyticsModel::reset()
{
    // Comes before the lock, since stop() takes the same non-recursive mutex and joins threads
    // that need it.
    cly::Countly::getInstance().stop();
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    // Assigns only the base part, which leaves the mutex, the condition variable and the thread
    // handles in place.
    static_cast<cly::ClientValues&>(s) = cly::ClientValues{};
    s.changed.notify_all();
}

} // namespace quilvaron::analytics
