/*
 * Drives the analytics client through its public calls and checks what it queues, when it sends
 * and how it follows the server's settings. Events wait in one queue and are packed into
 * form-encoded requests in a second one; a wake of the update thread hands those to
 * RecordingTransport, which stands where the network would be. AnalyticsModel lets a test look
 * inside the client and move its clock, so hours pass without waiting. The client is a single
 * shared object, so the fixture resets it around each test, and settings must come before start
 * because later ones have no effect.
 */
#include "FormReader.h"

#include "analytics/AnalyticsModel.h"
#include "analytics/Countly.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <chrono>
#include <functional>
#include <mutex>

using namespace std::chrono_literals;
using quilvaron::analytics::AnalyticsModel;
using quilvaron::test::fieldNames;
using quilvaron::test::parseForm;
using nlohmann::json;

namespace {

// One request as the client handed it over. The tests tell its two uses apart by path: "/i"
// carries queued data, "/o/sdk" fetches the behaviour settings.
struct Call {
    bool post = false;
    std::string path;
    std::string body;
};

// The application's side of the seam: records every call and answers as told.
class RecordingTransport {
public:
    // The returned function points back at this object, so the object must outlive the client's
    // use of it.
    cly::HTTPClientFunction function()
    {
        return [this](bool post, const std::string& path, const std::string& body) {
            // Calls arrive from the client's threads while a test may be reading. The lock is
            // still held while answer runs, so an answer must not call callsTo(): the mutex is not
            // recursive.
            std::lock_guard lock(mutex);
            calls.push_back({post, path, body});
            // The call is recorded before it is answered, so a request that is told to fail still
            // shows up in callsTo(). With no answer set, each request succeeds with an empty
            // object.
            return answer ? answer(calls.back()) : cly::HTTPResponse{true, json::object()};
        };
    }

    // Hands out copies in order of arrival, so a test can go through them without the lock while
    // the client keeps sending.
    std::vector<Call> callsTo(const std::string& path)
    {
        std::lock_guard lock(mutex);
        std::vector<Call> found;
        for (const Call& call : calls) {
            if (call.path == path)
                found.push_back(call);
        }
        return found;
    }

    std::mutex mutex;
    std::vector<Call> calls;
    // Tests assign this without taking the lock, so it has to be in place before
    // configureAndStart() sets the client's threads going.
    std::function<cly::HTTPResponse(const Call&)> answer;
};

class CountlyTest : public ::testing::Test {
protected:
    void SetUp() override { AnalyticsModel::reset(); }
    void TearDown() override { AnalyticsModel::reset(); }

    cly::Countly& sdk() { return cly::Countly::getInstance(); }

    // Makes the settings first and starts last. It then waits for the first fetch of the behaviour
    // settings, so that a test which goes on to check limits or switches sees the server's reply
    // already applied.
    void configureAndStart(std::size_t updateIntervalMs = 30000)
    {
        sdk().setDeviceID("device-1");
        sdk().enableManualSessionControl();
        sdk().setHTTPClient(transport.function());
        sdk().setMetrics("Linux", "12", "Debian GNU/Linux 12", "", "", "0.3.0");
        sdk().alwaysUsePost(true);
        sdk().setUpdateInterval(updateIntervalMs);
        sdk().enableImmediateRequestOnStop();
        // The host ends in a reserved top-level name that is guaranteed not to resolve.
        sdk().start("key", "https://analytics.invalid", 443, true);
        ASSERT_TRUE(AnalyticsModel::waitForBehaviourFetches(1));
    }

    // One interval on the client's clock, and the wake it causes.
    void wake()
    {
        // The count is read before the clock moves; read afterwards, it could already include the
        // new wake, and the wait would then be for one more. The 30 s match the default interval
        // of configureAndStart(), so a test with a longer interval can't rely on this helper.
        const int before = AnalyticsModel::wakes();
        AnalyticsModel::advanceClock(30s);
        ASSERT_TRUE(AnalyticsModel::waitForWakes(before + 1));
    }

    void queueUserDetails(int count)
    {
        // Each call queues a request of its own, and the running number n shows later which
        // requests were kept and in what order.
        for (int i = 0; i < count; ++i)
            sdk().setCustomUserDetails({{"n", std::to_string(i)}});
    }

    // TearDown() resets the client before this member is destroyed, which matters because the
    // client holds a function pointing into it.
    RecordingTransport transport;
};

TEST_F(CountlyTest, SettingsCountOnlyBeforeStartAndOperationsOnlyAfter)
{
    // Nothing has been configured or started yet. These three calls must be refused outright
    // rather than kept for later, hence the two empty queues.
    EXPECT_FALSE(sdk().beginSession());
    sdk().RecordEvent("early", 1);
    sdk().setCustomUserDetails({{"a", "b"}});
    EXPECT_EQ(AnalyticsModel::pendingEvents(), 0u);
    EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());

    configureAndStart();
    // The client is running now, so none of these values may appear in the configuration read
    // below, and the second start must not count.
    sdk().setDeviceID("other");
    sdk().setUpdateInterval(5);
    sdk().alwaysUsePost(false);
    sdk().start("another key", "https://other.invalid", 80, true);

    const AnalyticsModel::Configuration c = AnalyticsModel::configuration();
    EXPECT_EQ(c.deviceId, "device-1");
    EXPECT_EQ(c.updateInterval, 30000ms);
    EXPECT_TRUE(c.alwaysUsePost);
    EXPECT_TRUE(c.manualSessionControl);
    EXPECT_TRUE(c.immediateRequestOnStop);
    EXPECT_EQ(c.appKey, "key");
    EXPECT_EQ(c.port, 443);
    EXPECT_EQ(AnalyticsModel::starts(), 1);
    // Empty metrics are left out.
    EXPECT_EQ(c.metrics, (std::map<std::string, std::string>{
                             {"_os", "Linux"}, {"_os_version", "12"}, {"_device", "Debian GNU/Linux 12"},
                             {"_app_version", "0.3.0"}}));
}

TEST_F(CountlyTest, BeginSessionIsQueuedWithEveryFieldAndSentAtTheNextWake)
{
    configureAndStart();
    // Lower bound for the request's timestamp. The upper bound is taken at the comparison, and
    // both are cut to whole milliseconds like the stamp itself.
    const auto before = std::chrono::system_clock::now();
    ASSERT_TRUE(sdk().beginSession());
    EXPECT_FALSE(sdk().beginSession()) << "a second begin while the session is open";

    const std::vector<std::string> queued = AnalyticsModel::queuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    // Comparing the full list of names catches a surplus field as well as a missing one.
    EXPECT_EQ(fieldNames(queued[0]), "app_key,begin_session,device_id,dow,hour,metrics,sdk_name,sdk_version,timestamp,tz");
    auto fields = parseForm(queued[0]);
    EXPECT_EQ(fields["app_key"], "key");
    EXPECT_EQ(fields["device_id"], "device-1");
    EXPECT_EQ(fields["begin_session"], "1");
    EXPECT_EQ(fields["sdk_name"], "cpp-native-unknown");
    EXPECT_EQ(fields["sdk_version"], "26.1.1");
    EXPECT_EQ(json::parse(fields["metrics"]),
              json({{"_os", "Linux"}, {"_os_version", "12"}, {"_device", "Debian GNU/Linux 12"}, {"_app_version", "0.3.0"}}));
    const long long stamp = std::stoll(fields["timestamp"]);
    EXPECT_GE(stamp, std::chrono::duration_cast<std::chrono::milliseconds>(before.time_since_epoch()).count());
    EXPECT_LE(stamp, std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count());
    // Hour, weekday and time zone depend on when and where the test runs, so the first two are
    // checked by range and the zone just for being a number.
    EXPECT_GE(std::stoi(fields["hour"]), 0);
    EXPECT_LE(std::stoi(fields["hour"]), 23);
    EXPECT_GE(std::stoi(fields["dow"]), 0);
    EXPECT_LE(std::stoi(fields["dow"]), 6);
    EXPECT_NO_THROW(std::stoi(fields["tz"]));

    EXPECT_TRUE(transport.callsTo("/i").empty()) << "nothing is sent before the first wake";
    wake();
    const std::vector<Call> sent = transport.callsTo("/i");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].post);
    // The body goes out exactly as it was queued: its time fields tell when the session began, not
    // when the request was sent.
    EXPECT_EQ(sent[0].body, queued[0]);
    EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());
}

TEST_F(CountlyTest, EndSessionCarriesTheDurationOnTheClientsClock)
{
    // No wake falls within the session, which would send its beginning off
    // the queue while the test reads it.
    configureAndStart(10 * 60 * 1000);
    EXPECT_FALSE(sdk().endSession()) << "no session open";
    ASSERT_TRUE(sdk().beginSession());
    // 90 s is well short of the 600,000 ms interval set above, so both requests are still queued
    // when they are read.
    AnalyticsModel::advanceClock(90s);
    ASSERT_TRUE(sdk().endSession());
    const std::vector<std::string> queued = AnalyticsModel::queuedRequests();
    ASSERT_EQ(queued.size(), 2u);
    // Unlike the beginning, the end carries no metrics and no sdk fields.
    EXPECT_EQ(fieldNames(queued[1]), "app_key,device_id,dow,end_session,hour,session_duration,timestamp,tz");
    auto fields = parseForm(queued[1]);
    EXPECT_EQ(fields["end_session"], "1");
    // The advance sets the lower bound; the upper one leaves 30 s of slack.
    EXPECT_GE(std::stoi(fields["session_duration"]), 90);
    EXPECT_LT(std::stoi(fields["session_duration"]), 120);
    EXPECT_TRUE(sdk().beginSession()) << "a new session after the end";
}

TEST_F(CountlyTest, EventsArePackedIntoOneRequestAtEachWake)
{
    configureAndStart();
    sdk().RecordEvent("launch", 1);
    sdk().RecordEvent("look_changed", {{"look", "ring"}}, 1);
    sdk().RecordEvent("source_picked", {{"specific", "true"}}, 2);
    // Recording an event makes no request by itself: the three wait as events until the wake,
    // which both packs and sends them.
    EXPECT_EQ(AnalyticsModel::pendingEvents(), 3u);
    EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());

    wake();
    const std::vector<Call> sent = transport.callsTo("/i");
    ASSERT_EQ(sent.size(), 1u);
    auto fields = parseForm(sent[0].body);
    EXPECT_EQ(fieldNames(sent[0].body), "app_key,device_id,dow,events,hour,timestamp,tz");
    const json events = json::parse(fields["events"]);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["key"], "launch");
    EXPECT_EQ(events[0]["count"], 1);
    // An event recorded without segmentation leaves the member out instead of sending it empty.
    EXPECT_FALSE(events[0].contains("segmentation"));
    // Each event keeps its own time next to that of the request, since it may have been recorded
    // well before it was packed.
    for (const char* member : {"timestamp", "hour", "dow"})
        EXPECT_TRUE(events[0].contains(member)) << member;
    EXPECT_EQ(events[1]["segmentation"], json({{"look", "ring"}}));
    EXPECT_EQ(events[2]["count"], 2);
    EXPECT_EQ(AnalyticsModel::pendingEvents(), 0u);
}

TEST_F(CountlyTest, TheHundredthEventPacksTheQueueAtOnce)
{
    configureAndStart();
    for (int i = 0; i < 99; ++i)
        sdk().RecordEvent("e" + std::to_string(i), 1);
    // One short of the default limit of 100, so nothing is packed yet. No wake takes part in this
    // test; the next event alone triggers the packing.
    EXPECT_EQ(AnalyticsModel::pendingEvents(), 99u);
    EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());
    sdk().RecordEvent("e99", 1);
    EXPECT_EQ(AnalyticsModel::pendingEvents(), 0u);
    const std::vector<std::string> queued = AnalyticsModel::queuedRequests();
    ASSERT_EQ(queued.size(), 1u);
    // The event that reached the limit travels in the same request as the 99 before it.
    EXPECT_EQ(json::parse(parseForm(queued[0])["events"]).size(), 100u);
}

TEST_F(CountlyTest, UserDetailsPackTheEventsFirst)
{
    configureAndStart();
    sdk().RecordEvent("launch", 1);
    sdk().setCustomUserDetails({{"look", "bars"}});
    const std::vector<std::string> queued = AnalyticsModel::queuedRequests();
    // The waiting event becomes a request before the details do, so the queue keeps the order in
    // which the calls were made.
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_TRUE(parseForm(queued[0]).count("events"));
    EXPECT_EQ(json::parse(parseForm(queued[1])["user_details"]), json({{"custom", {{"look", "bars"}}}}));
}

TEST_F(CountlyTest, AWakeDeliversAtMostOneHundredAndOneRequests)
{
    configureAndStart();
    queueUserDetails(250);
    // 250 - 101 = 149, 149 - 101 = 48, and the third wake sends the remaining 48.
    const std::size_t remaining[] = {149, 48, 0};
    for (std::size_t left : remaining) {
        wake();
        // Reading the queue right after wake() relies on a wake being counted once its sends are
        // done.
        EXPECT_EQ(AnalyticsModel::queuedRequests().size(), left);
    }
    const std::vector<Call> sent = transport.callsTo("/i");
    ASSERT_EQ(sent.size(), 250u);
    // The order must hold across the three wakes, not just within one.
    for (int i = 0; i < 250; ++i)
        ASSERT_EQ(json::parse(parseForm(sent[i].body)["user_details"])["custom"]["n"], std::to_string(i)) << "in order";
}

TEST_F(CountlyTest, TheFirstFailureEndsTheWakeAndTheRequestWaitsForTheNext)
{
    int calls = 0;
    transport.answer = [&](const Call& call) {
        // The path is tested first, so the settings fetch at start does not advance the counter
        // and the failure falls on the second data request.
        if (call.path == "/i" && ++calls == 2)
            return cly::HTTPResponse{false, nullptr};
        return cly::HTTPResponse{true, json::object()};
    };
    configureAndStart();
    queueUserDetails(5);
    wake();
    // The first wake delivers request 0 and fails on request 1, which makes two calls and leaves 1
    // to 4 queued. The second wake sends those four, for six calls in all.
    EXPECT_EQ(transport.callsTo("/i").size(), 2u);
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 4u);
    wake();
    const std::vector<Call> sent = transport.callsTo("/i");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(sent[2].body, sent[1].body) << "the failed request goes first at the next wake";
    EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());
}

TEST_F(CountlyTest, AFullQueueDropsItsOldestRequest)
{
    configureAndStart();
    queueUserDetails(1003);
    const std::vector<std::string> queued = AnalyticsModel::queuedRequests();
    // Numbers 0 to 1002 are queued against a limit of 1000, so 0, 1 and 2 are dropped and 3
    // becomes the front.
    ASSERT_EQ(queued.size(), 1000u);
    EXPECT_EQ(AnalyticsModel::droppedRequests(), 3);
    EXPECT_EQ(json::parse(parseForm(queued.front())["user_details"])["custom"]["n"], "3");
    EXPECT_EQ(json::parse(parseForm(queued.back())["user_details"])["custom"]["n"], "1002");
}

TEST_F(CountlyTest, BehaviourSettingsAreFetchedAtStartAndEveryFourHours)
{
    transport.answer = [](const Call& call) {
        // In this reply eqs sets the event limit and rqs the request limit; the unknown member
        // must not spoil the other two.
        if (call.path == "/o/sdk")
            return cly::HTTPResponse{true, json({{"c", {{"eqs", 2}, {"rqs", 3}, {"unknown", "x"}}}})};
        return cly::HTTPResponse{true, json::object()};
    };
    configureAndStart();
    std::vector<Call> fetches = transport.callsTo("/o/sdk");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_TRUE(fetches[0].post);
    EXPECT_EQ(fetches[0].body, "app_key=key&device_id=device-1&method=sc");
    EXPECT_EQ(AnalyticsModel::eventQueueLimit(), 2u);
    EXPECT_EQ(AnalyticsModel::requestQueueLimit(), 3u);

    sdk().RecordEvent("a", 1);
    sdk().RecordEvent("b", 1);
    // The clock has not moved, so no wake has sent anything. Two events make one request, four
    // sets of details bring the total to five, and the limit of three drops the oldest two.
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 1u) << "the server's event limit packs after two";
    queueUserDetails(4);
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 3u) << "the server's request limit";

    // One minute short of four hours. The many update intervals that pass in this jump must not
    // cause a fetch.
    AnalyticsModel::advanceClock(3h + 59min);
    EXPECT_EQ(AnalyticsModel::behaviourFetches(), 1);
    AnalyticsModel::advanceClock(1min);
    // The count includes the fetch made at start, so 2 means one more.
    ASSERT_TRUE(AnalyticsModel::waitForBehaviourFetches(2));
    EXPECT_EQ(transport.callsTo("/o/sdk").size(), 2u);
}

TEST_F(CountlyTest, BehaviourSettingsCanSwitchPartsOffAndBadOnesAreIgnored)
{
    // One server reply with the state it must lead to. The first two rows switch a part off, and
    // scui sets the fetch interval in hours. The rest are malformed: a zero limit, text in place
    // of a number or a switch, a "c" that is no object, and a reply that is no object. They leave
    // the defaults of 100 events and 4 hours.
    const struct {
        json reply;
        bool tracking;
        bool networking;
        std::size_t eventLimit;
        std::chrono::hours interval;
    } cases[] = {
        {json({{"c", {{"tracking", false}}}}), false, true, 100, 4h},
        {json({{"c", {{"networking", false}, {"scui", 1}}}}), true, false, 100, 1h},
        {json({{"c", {{"eqs", 0}, {"scui", "2"}, {"tracking", "no"}}}}), true, true, 100, 4h},
        {json({{"c", 5}}), true, true, 100, 4h},
        {json::array(), true, true, 100, 4h},
    };
    for (const auto& c : cases) {
        // Settings count just before a start, so each case needs a fresh client; resetting first
        // also comes before the answer is replaced.
        AnalyticsModel::reset();
        transport.answer = [&](const Call&) { return cly::HTTPResponse{true, c.reply}; };
        configureAndStart();
        EXPECT_EQ(AnalyticsModel::trackingEnabled(), c.tracking) << c.reply.dump();
        EXPECT_EQ(AnalyticsModel::networkingEnabled(), c.networking) << c.reply.dump();
        EXPECT_EQ(AnalyticsModel::eventQueueLimit(), c.eventLimit) << c.reply.dump();
        EXPECT_EQ(AnalyticsModel::behaviourFetchInterval(), c.interval) << c.reply.dump();
    }
}

TEST_F(CountlyTest, WithNetworkingOffTheQueueWaits)
{
    transport.answer = [](const Call& call) {
        return cly::HTTPResponse{true, call.path == "/o/sdk" ? json({{"c", {{"networking", false}}}}) : json::object()};
    };
    configureAndStart();
    queueUserDetails(2);
    // The wake itself still happens, as wake() asserts; it just leaves both requests where they
    // are.
    wake();
    EXPECT_TRUE(transport.callsTo("/i").empty());
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 2u);
}

TEST_F(CountlyTest, StopEndsTheThreadsAtOnceWithoutALastSend)
{
    configureAndStart();
    ASSERT_TRUE(sdk().beginSession());
    ASSERT_TRUE(sdk().endSession());
    QElapsedTimer elapsed;
    elapsed.start();
    sdk().stop();
    // The update thread was 30 s from its next wake on the clock; a stop that
    // waited for it would take that long.
    EXPECT_LT(elapsed.elapsed(), 10000);
    EXPECT_FALSE(AnalyticsModel::isStarted());
    // Holds although the fixture switches on the immediate request on stop: both session requests
    // stay queued.
    EXPECT_TRUE(transport.callsTo("/i").empty());
    EXPECT_EQ(AnalyticsModel::wakes(), 0);
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 2u) << "the queue lives on in memory";
    AnalyticsModel::advanceClock(60s);
    // This waits 50 ms of real time for a wake that must not come, although the client's clock has
    // moved by two intervals.
    EXPECT_FALSE(AnalyticsModel::waitForWakes(1, 50ms));
    EXPECT_TRUE(transport.callsTo("/i").empty());
}

TEST_F(CountlyTest, AStoppedClientCanBeConfiguredAndStartedAgain)
{
    configureAndStart();
    ASSERT_TRUE(sdk().beginSession());
    sdk().stop();
    // Stopping closes the session without queueing an end for it, which is why a single request
    // goes out after the restart.
    EXPECT_FALSE(AnalyticsModel::isSessionOpen());
    configureAndStart();
    EXPECT_EQ(AnalyticsModel::starts(), 2);
    wake();
    EXPECT_EQ(transport.callsTo("/i").size(), 1u) << "what was queued before the stop";
}

} // namespace
