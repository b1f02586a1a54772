/*
 * Runs the analytics client on one mutex-guarded state record, from the public calls through to
 * delivery by background threads. Recorded events gather in a JSON array, packEvents() turns them
 * into one queued request, and the update thread's wakes send the queue from the front. Behaviour
 * settings are fetched on two other threads, bypass the queue and can change its limits. Helpers
 * that take the state expect the lock to be held, except the thread entry functions, which take it
 * themselves. Each transport call releases the lock, so state read before it may be out of date
 * afterwards.
 */
#include "analytics/Countly.h"

#include "ClientState.h"

#include <ctime>

namespace cly {
namespace {

using Lock = std::unique_lock<std::mutex>;
using nlohmann::json;

// Requests longer than this go by POST even when POST is not forced.
constexpr std::size_t kLongestGet = 2000;
// A wake stops once it has delivered more than this many requests.
constexpr int kDeliveriesPerWake = 100;

struct Stamp {
    long long milliseconds = 0;
    int hour = 0;
    int weekday = 0; // 0 = Sunday
    int utcOffsetMinutes = 0;
};

// Takes the wall clock once, so that all fields describe the same instant, shifted by the
// hand-driven offset.
Stamp stampNow(const ClientState& s)
{
    const auto wall = std::chrono::system_clock::now()
        + std::chrono::duration_cast<std::chrono::system_clock::duration>(s.clockOffset);
    Stamp stamp;
    stamp.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(wall.time_since_epoch()).count();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(wall);
    std::tm local{};
    localtime_r(&seconds, &local);
    stamp.hour = local.tm_hour;
    stamp.weekday = local.tm_wday;
    // tm_gmtoff is in seconds east of UTC: 19800 for UTC+5:30 gives 330, and zones west of UTC
    // give negative minutes.
    stamp.utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
    return stamp;
}

std::string dumpJson(const json& value)
{
    // Compact output; bytes that are not valid UTF-8 are replaced, where the default handler would
    // throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Queues one "/i" request with the fields every such request carries; when
// the queue is full, the oldest request makes room. Lock held.
void queueRequest(ClientState& s, RequestFields fields)
{
    const Stamp stamp = stampNow(s);
    // The key, device id and time are fixed when the request is queued, so a later start() with
    // another key leaves waiting requests as they are.
    fields["app_key"] = s.appKey;
    fields["device_id"] = s.deviceId;
    fields["timestamp"] = std::to_string(stamp.milliseconds);
    fields["hour"] = std::to_string(stamp.hour);
    fields["dow"] = std::to_string(stamp.weekday);
    fields["tz"] = std::to_string(stamp.utcOffsetMinutes);
    // A loop, because the limit can drop below the current length: with 5 queued and a new limit
    // of 3, three are removed and the new request makes 3.
    while (!s.requests.empty() && s.requests.size() >= s.requestQueueLimit) {
        s.requests.pop_front();
        ++s.droppedRequests;
    }
    if (s.requestQueueLimit == 0) {
        ++s.droppedRequests;
        return;
    }
    s.requests.push_back({s.nextSerial++, formEncode(fields)});
}

// All queued events as one request. Lock held.
void packEvents(ClientState& s)
{
    if (s.events.empty())
        return;
    queueRequest(s, {{"events", dumpJson(s.events)}});
    s.events = json::array();
}

// For callers that already hold the lock, as start() does; the mutex cannot be taken twice.
bool beginSessionLocked(ClientState& s)
{
    if (!s.started || s.sessionOpen || !s.tracking)
        return false;
    s.sessionOpen = true;
    s.sessionBegan = s.now();
    // Starts as an object, so that having no metrics is written as {} and not as null.
    json metrics = json::object();
    for (const auto& [name, value] : s.metrics)
        metrics[name] = value;
    queueRequest(s, {{"begin_session", "1"}, {"sdk_name", kSdkName}, {"sdk_version", kSdkVersion},
                     {"metrics", dumpJson(metrics)}});
    return true;
}

// Calls the application's transport without the lock; returns with it held.
HTTPResponse sendUnlocked(ClientState& s, Lock& lock, const std::string& path, const std::string& body)
{
    // Copied while the lock is held, so that the unlocked call below doesn't touch the shared
    // record.
    const HTTPClientFunction transport = s.transport;
    const bool post = s.alwaysPost || body.size() > kLongestGet;
    lock.unlock();
    HTTPResponse response;
    // Calling an empty std::function would throw; without a transport the default response counts
    // as a failure.
    if (transport)
        response = transport(post, path, body);
    lock.lock();
    return response;
}

// Packs the events, then sends the queue in order until it is empty, a
// request fails, or more than kDeliveriesPerWake have been delivered.
void runWake(ClientState& s, Lock& lock)
{
    packEvents(s);
    int delivered = 0;
    // Checked again after each send, since a stop or new settings may have arrived meanwhile. The
    // count is tested before sending, so one wake delivers up to 101 requests: 250 waiting ones go
    // as 101, 101 and 48.
    while (!s.stopping && s.networking && !s.requests.empty() && delivered <= kDeliveriesPerWake) {
        // A copy, because the queue can change while the lock is released. A request that fails
        // stays at the front and is tried again at the next wake, which keeps the order.
        const QueuedRequest request = s.requests.front();
        const HTTPResponse response = sendUnlocked(s, lock, "/i", request.body);
        if (!response.success)
            break;
        // The request may have been pushed out of a full queue meanwhile.
        if (!s.requests.empty() && s.requests.front().serial == request.serial)
            s.requests.pop_front();
        ++delivered;
    }
    ++s.wakes;
    s.changed.notify_all();
}

// Applies the members of "c" that this client knows; others are ignored.
void applyBehaviour(ClientState& s, const json& reply)
{
    if (!reply.is_object())
        return;
    const auto c = reply.find("c");
    if (c == reply.end() || !c->is_object())
        return;
    // Leaves the target alone when the member is absent, not an integer or below 1: {"eqs": 10,
    // "rqs": 0} sets the event limit to 10 and keeps the request limit.
    const auto positive = [&](const char* name, long long& out) {
        const auto found = c->find(name);
        if (found == c->end() || !found->is_number_integer() || found->get<long long>() < 1)
            return false;
        out = found->get<long long>();
        return true;
    };
    const auto flag = [&](const char* name, bool& out) {
        const auto found = c->find(name);
        if (found != c->end() && found->is_boolean())
            out = found->get<bool>();
    };
    long long value = 0;
    if (positive("eqs", value))
        s.eventQueueLimit = static_cast<std::size_t>(value);
    if (positive("rqs", value))
        s.requestQueueLimit = static_cast<std::size_t>(value);
    if (positive("scui", value))
        s.fetchInterval = std::chrono::hours(value);
    flag("tracking", s.tracking);
    // With networking off, requests keep queuing but are not sent. The settings fetch doesn't look
    // at this switch, so a later reply can turn it on again.
    flag("networking", s.networking);
}

// The behaviour-settings request, sent at once and never queued. Lock held.
void fetchBehaviour(ClientState& s, Lock& lock)
{
    const RequestFields fields{{"method", "sc"}, {"app_key", s.appKey}, {"device_id", s.deviceId}};
    const HTTPResponse response = sendUnlocked(s, lock, "/o/sdk", formEncode(fields));
    if (response.success)
        applyBehaviour(s, response.data);
    // Counted after the reply is applied, so whoever waits for this fetch sees its settings in
    // force.
    ++s.fetches;
    s.changed.notify_all();
}

// Waits on the model clock until `when`, or until a stop that should not
// wait; true when it is time. Lock held.
bool waitUntil(ClientState& s, Lock& lock, ClientState::Clock::time_point when, bool stopAtOnce)
{
    while (!s.stopping || !stopAtOnce) {
        // Without stopAtOnce a stop doesn't cut the wait short, but the result is still false at
        // the deadline, so no further wake runs.
        if (s.now() >= when)
            return !s.stopping;
        // With the clock advanced by 10 s, a deadline 60 s ahead on the model clock is 50 s away
        // in real time. The loop covers early and spurious wake-ups.
        s.changed.wait_until(lock, s.realTimeOf(when));
    }
    return false;
}

// The first deadlines are taken in start(), so that the clock can be
// advanced as soon as start() returns.
void updateLoop(ClientState& s, ClientState::Clock::time_point firstWake)
{
    Lock lock(s.mutex);
    // The next deadline counts from the end of the wake, so missed intervals are not made up:
    // advancing ten minutes at a one-minute interval gives one wake, not ten.
    for (auto when = firstWake; waitUntil(s, lock, when, s.immediateStop); when = s.now() + s.updateInterval)
        runWake(s, lock);
}

void fetchTimerLoop(ClientState& s, ClientState::Clock::time_point firstFetch)
{
    Lock lock(s.mutex);
    for (auto when = firstFetch; waitUntil(s, lock, when, true); when = s.now() + s.fetchInterval)
        fetchBehaviour(s, lock);
}

void firstFetch(ClientState& s)
{
    Lock lock(s.mutex);
    // A stop may have come before this thread first got the lock.
    if (!s.stopping)
        fetchBehaviour(s, lock);
}

// Runs `change` on the settings unless the client has started.
template <class Change>
void configure(Change change)
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    if (!s.started)
        change(s);
}

} // namespace

ClientState& clientState()
{
    static ClientState state;
    return state;
}

ClientState::~ClientState()
{
    // Must finish before the members are destroyed: destroying a std::thread that is still
    // joinable ends the process.
    Countly::getInstance().stop();
}

Countly& Countly::getInstance()
{
    static Countly instance;
    return instance;
}

void Countly::setDeviceID(const std::string& value, bool)
{
    configure([&](ClientState& s) { s.deviceId = value; });
}

void Countly::enableManualSessionControl()
{
    configure([](ClientState& s) { s.manualSessions = true; });
}

void Countly::setSha256(SHA256Function function)
{
    configure([&](ClientState& s) { s.sha256 = std::move(function); });
}

void Countly::setHTTPClient(HTTPClientFunction function)
{
    configure([&](ClientState& s) { s.transport = std::move(function); });
}

void Countly::setMetrics(const std::string& os, const std::string& osVersion, const std::string& device,
                         const std::string& resolution, const std::string& carrier, const std::string& appVersion)
{
    configure([&](ClientState& s) {
        // Each call replaces the whole set, and empty values are left out instead of being sent as
        // blanks.
        s.metrics.clear();
        const std::pair<const char*, const std::string*> metrics[] = {
            {"_os", &os},           {"_os_version", &osVersion}, {"_device", &device},
            {"_resolution", &resolution}, {"_carrier", &carrier},    {"_app_version", &appVersion}};
        for (const auto& [name, value] : metrics) {
            if (!value->empty())
                s.metrics[name] = *value;
        }
    });
}

void Countly::alwaysUsePost(bool value)
{
    configure([&](ClientState& s) { s.alwaysPost = value; });
}

void Countly::setUpdateInterval(std::size_t milliseconds)
{
    configure([&](ClientState& s) { s.updateInterval = std::chrono::milliseconds(milliseconds); });
}

void Countly::enableImmediateRequestOnStop()
{
    configure([](ClientState& s) { s.immediateStop = true; });
}

void Countly::start(const std::string& appKey, const std::string& host, int port, bool startThread)
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    // A second start is ignored and the first key, host and port stay.
    if (s.started)
        return;
    s.started = true;
    s.stopping = false;
    s.appKey = appKey;
    s.host = host;
    s.port = port;
    ++s.starts;
    // The threads wait for the lock until start() returns.
    s.firstFetchThread = std::thread(firstFetch, std::ref(s));
    s.fetchTimerThread = std::thread(fetchTimerLoop, std::ref(s), s.now() + s.fetchInterval);
    // Only this thread sends the queue; without it requests just collect, up to the limit.
    if (startThread)
        s.updateThread = std::thread(updateLoop, std::ref(s), s.now() + s.updateInterval);
    if (!s.manualSessions)
        beginSessionLocked(s);
}

void Countly::stop()
{
    ClientState& s = clientState();
    std::thread threads[3];
    {
        std::lock_guard lock(s.mutex);
        if (!s.started)
            return;
        s.stopping = true;
        s.changed.notify_all();
        // Moved out so that the joins below run without the lock. The threads need it to leave
        // their waits, so joining while holding it would deadlock.
        threads[0] = std::move(s.updateThread);
        threads[1] = std::move(s.firstFetchThread);
        threads[2] = std::move(s.fetchTimerThread);
    }
    for (std::thread& thread : threads) {
        if (thread.joinable())
            thread.join();
    }
    // The started flag stays set during the joins, so start() and the settings are refused until
    // the threads have ended.
    std::lock_guard lock(s.mutex);
    s.started = false;
    s.stopping = false;
    s.sessionOpen = false;
}

bool Countly::beginSession()
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    return beginSessionLocked(s);
}

bool Countly::endSession()
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    if (!s.started || !s.sessionOpen)
        return false;
    // Packed first, so that the session's remaining events stand before its end in the queue.
    packEvents(s);
    // Whole seconds, rounded down: 59.9 s is reported as 59. Time added by hand counts.
    const auto duration = std::chrono::duration_cast<std::chrono::seconds>(s.now() - s.sessionBegan).count();
    queueRequest(s, {{"end_session", "1"}, {"session_duration", std::to_string(duration)}});
    s.sessionOpen = false;
    return true;
}

void Countly::RecordEvent(const std::string& key, int count)
{
    RecordEvent(key, {}, count);
}

void Countly::RecordEvent(const std::string& key, const std::map<std::string, std::string>& segmentation, int count)
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    if (!s.started || !s.tracking)
        return;
    const Stamp stamp = stampNow(s);
    json event = {{"key", key}, {"count", count}, {"timestamp", stamp.milliseconds}, {"hour", stamp.hour},
                  {"dow", stamp.weekday}};
    if (!segmentation.empty())
        event["segmentation"] = segmentation;
    s.events.push_back(std::move(event));
    // With the default limit of 100, the 100th event makes a request at once. The test is >=
    // because a fetched limit may be lower than the number already waiting.
    if (s.events.size() >= s.eventQueueLimit)
        packEvents(s);
}

void Countly::setCustomUserDetails(const std::map<std::string, std::string>& value)
{
    ClientState& s = clientState();
    std::lock_guard lock(s.mutex);
    if (!s.started || !s.tracking)
        return;
    // Keeps the order: events recorded before the change of details are queued ahead of it.
    packEvents(s);
    queueRequest(s, {{"user_details", dumpJson(json{{"custom", value}})}});
}

} // namespace cly
