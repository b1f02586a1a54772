/*
 * Tests the analytics client, its HTTP transport and the machine identity against a loopback HTTP
 * server, with a model of the analytics library in place of real time. A test builds a client,
 * which queues requests in the model; advancing the model's clock makes it send them, and the test
 * then reads what the server received. The model, the stored switch and the application version
 * are shared by the whole process, so the fixture resets them around each test. A stored switch
 * must be written before the client is built, because the client reads it at construction.
 */
#include "AnalyticsTransport.h"
#include "CountlyAnalytics.h"
#include "FormReader.h"
#include "LoopbackHttpServer.h"
#include "MachineId.h"

#include "analytics/AnalyticsModel.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QSysInfo>
#include <gtest/gtest.h>

#include <latch>
#include <thread>

using namespace std::chrono_literals;
using nlohmann::json;
using quilvaron::Analytics;
using quilvaron::AnalyticsTransport;
using quilvaron::CountlyAnalytics;
using quilvaron::analytics::AnalyticsModel;
using quilvaron::test::fieldNames;
using quilvaron::test::LoopbackHttpServer;
using quilvaron::test::parseForm;

namespace {

// Passed to the clients built here, and also expected from Analytics::create in the last client
// test, so it has to equal the built-in key.
const QString kKey = QStringLiteral("9e1f0a7d3b28c4e6f0195ad7c83b2e4f60a9d1c8");

// Returns an invalid QVariant when nothing is stored, which lets a test tell "never written" from
// a stored false.
QVariant storedSwitch()
{
    return QSettings(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron")).value("analyticsEnabled");
}

// Has three outcomes: true, false, or, for nullopt, no entry at all, which is the state of a first
// run.
void storeSwitch(std::optional<bool> on)
{
    QSettings settings(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron"));
    if (on)
        settings.setValue("analyticsEnabled", *on);
    else
        settings.remove("analyticsEnabled");
}

// Clients are locals of the test bodies, so they are destroyed before TearDown resets the model
// and before the server member goes away.
class AnalyticsClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AnalyticsModel::reset();
        storeSwitch(std::nullopt);
        previousVersion = QCoreApplication::applicationVersion();
        // Fixed because the session metrics are compared with "0.3.0"; TearDown puts the previous
        // value back for other tests in the process.
        QCoreApplication::setApplicationVersion(QStringLiteral("0.3.0"));
    }
    void TearDown() override
    {
        AnalyticsModel::reset();
        storeSwitch(std::nullopt);
        QCoreApplication::setApplicationVersion(previousVersion);
    }

    std::unique_ptr<CountlyAnalytics> client()
    {
        return std::make_unique<CountlyAnalytics>(kKey, server.baseUrl(), nullptr);
    }

    // Moves the clock by one update interval, the 30000 ms that the configuration test expects,
    // and waits for the resulting wake. A failed assertion here leaves only this helper, so the
    // calling test carries on.
    void wake()
    {
        // Read before the clock moves; read afterwards, it could already include the new wake, and
        // the wait would be for one more that never comes.
        const int before = AnalyticsModel::wakes();
        AnalyticsModel::advanceClock(30s);
        ASSERT_TRUE(AnalyticsModel::waitForWakes(before + 1));
    }

    // Filters by exact target and keeps arrival order. Tests need it because the settings fetch
    // runs on its own thread and can land before or after a session request.
    QList<LoopbackHttpServer::Request> requestsTo(const QByteArray& path) const
    {
        QList<LoopbackHttpServer::Request> found;
        for (const auto& request : server.requests()) {
            if (request.target == path)
                found.append(request);
        }
        return found;
    }

    static std::map<std::string, std::string> form(const LoopbackHttpServer::Request& request)
    {
        return parseForm(request.body.toStdString());
    }

    LoopbackHttpServer server;
    QString previousVersion;
};

TEST_F(AnalyticsClientTest, TheFirstRunQueuesTheBeginSessionAndSendsItWithEveryField)
{
    auto analytics = client();
    EXPECT_TRUE(analytics->enabled());
    // Looked at before any wake, so the request can only come from the constructor.
    const std::vector<std::string> queued = AnalyticsModel::queuedRequests();
    ASSERT_EQ(queued.size(), 1u) << "queued before the constructor returns";
    EXPECT_EQ(parseForm(queued[0])["begin_session"], "1");

    wake();
    const auto sent = requestsTo("/i");
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].headers.value("content-type"), "application/x-www-form-urlencoded");
    // Comparing the joined names catches an additional field as well as a missing one.
    EXPECT_EQ(fieldNames(sent[0].body.toStdString()),
              "app_key,begin_session,device_id,dow,hour,metrics,sdk_name,sdk_version,timestamp,tz");
    auto fields = form(sent[0]);
    EXPECT_EQ(fields["app_key"], kKey.toStdString());
    EXPECT_EQ(fields["device_id"], quilvaron::machineId().toStdString());
    EXPECT_EQ(fields["sdk_name"], "cpp-native-unknown");
    EXPECT_EQ(fields["sdk_version"], "26.1.1");
    // The whole object is compared, so the two optional entries are expected only where Qt has a
    // value for them.
    json metrics = {{"_os", QSysInfo::productType().toStdString()}, {"_app_version", "0.3.0"}};
    if (!QSysInfo::productVersion().isEmpty())
        metrics["_os_version"] = QSysInfo::productVersion().toStdString();
    if (!QSysInfo::prettyProductName().isEmpty())
        metrics["_device"] = QSysInfo::prettyProductName().toStdString();
    EXPECT_EQ(json::parse(fields["metrics"]), metrics);

    // The behaviour settings are fetched at start on a thread of their own.
    ASSERT_TRUE(server.waitForRequests(2));
    // The wait for two counts the session request already received plus this fetch.
    const auto fetches = requestsTo("/o/sdk");
    ASSERT_EQ(fetches.size(), 1) << "the behaviour settings at start";
    EXPECT_EQ(fetches[0].body.toStdString(),
              "app_key=" + kKey.toStdString() + "&device_id=" + quilvaron::machineId().toStdString() + "&method=sc");
}

TEST_F(AnalyticsClientTest, AStoredSwitchOffSendsNothingOfAnyKindForTheWholeRun)
{
    storeSwitch(false);
    {
        auto analytics = client();
        EXPECT_FALSE(analytics->enabled());
        analytics->event(QStringLiteral("launch"), {});
        analytics->property(QStringLiteral("look"), QStringLiteral("ring"));
        // Calls advanceClock directly, since wake() would wait for a wake that must not happen
        // here.
        AnalyticsModel::advanceClock(30s);
        AnalyticsModel::advanceClock(5h);
        EXPECT_FALSE(AnalyticsModel::isStarted());
        EXPECT_EQ(AnalyticsModel::starts(), 0) << "not even configured";
        EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());
    }
    // Checked after the block has destroyed the client, so a request sent during shutdown would
    // fail the test too.
    EXPECT_TRUE(server.requests().isEmpty()) << "nothing on the wire";
}

TEST_F(AnalyticsClientTest, OffThenOnEndsAndBeginsASessionWithoutConfiguringAgain)
{
    auto analytics = client();
    QSignalSpy changes(analytics.get(), &Analytics::enabledChanged);
    // The client starts switched on when nothing is stored, so this sets the value it already has.
    analytics->setEnabled(true);
    EXPECT_EQ(changes.count(), 0) << "no change, no signal";
    EXPECT_FALSE(storedSwitch().isValid()) << "and no write";

    analytics->setEnabled(false);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toBool(), false);
    EXPECT_EQ(storedSwitch(), QVariant(false));
    // Must leave no trace: the three requests counted below are all session requests, with none
    // for events.
    analytics->event(QStringLiteral("dropped"), {});

    analytics->setEnabled(true);
    ASSERT_EQ(changes.count(), 2);
    EXPECT_EQ(changes.at(1).at(0).toBool(), true);
    EXPECT_EQ(storedSwitch(), QVariant(true));
    // Still one start after off and on: switching opens and closes sessions within the same
    // configured library.
    EXPECT_EQ(AnalyticsModel::starts(), 1);

    // One wake delivers the whole queue in order: the first begin, the end from switching off, and
    // the second begin.
    wake();
    const auto sent = requestsTo("/i");
    ASSERT_EQ(sent.size(), 3);
    EXPECT_EQ(form(sent[0])["begin_session"], "1");
    EXPECT_EQ(form(sent[1])["end_session"], "1");
    EXPECT_EQ(form(sent[2])["begin_session"], "1");
}

TEST_F(AnalyticsClientTest, TurningOnAfterAnOffStartConfiguresOnce)
{
    storeSwitch(false);
    auto analytics = client();
    analytics->setEnabled(true);
    // The off start configured nothing, so this single start comes from setEnabled, which must
    // also supply the full configuration checked below.
    EXPECT_EQ(AnalyticsModel::starts(), 1);
    EXPECT_EQ(AnalyticsModel::configuration().deviceId, quilvaron::machineId().toStdString());
    EXPECT_EQ(AnalyticsModel::configuration().updateInterval, 30000ms);
    EXPECT_TRUE(AnalyticsModel::configuration().manualSessionControl);
    EXPECT_TRUE(AnalyticsModel::configuration().immediateRequestOnStop);
    EXPECT_TRUE(AnalyticsModel::isSessionOpen());
}

TEST_F(AnalyticsClientTest, SegmentationValuesArriveAsStrings)
{
    auto analytics = client();
    analytics->event(QStringLiteral("look_changed"), {{QStringLiteral("look"), QStringLiteral("ring")}});
    // A number and a boolean go in, and the JSON strings "3" and "true" are expected out.
    analytics->event(QStringLiteral("counted"), {{QStringLiteral("n"), 3}, {QStringLiteral("specific"), true}});
    analytics->event(QStringLiteral("launch"), {});
    wake();
    const auto sent = requestsTo("/i");
    // One request begins the session and one carries all three events as a batch.
    ASSERT_EQ(sent.size(), 2);
    const json events = json::parse(form(sent[1])["events"]);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["key"], "look_changed");
    EXPECT_EQ(events[0]["count"], 1);
    EXPECT_EQ(events[0]["segmentation"], json({{"look", "ring"}}));
    EXPECT_EQ(events[1]["segmentation"], json({{"n", "3"}, {"specific", "true"}}));
    // An empty map leaves the field out instead of sending an empty object.
    EXPECT_FALSE(events[2].contains("segmentation"));
}

TEST_F(AnalyticsClientTest, AServerErrorIsRetriedAtTheNextWakeAndABodyThatIsNotJsonCountsAsDelivered)
{
    // Counts session requests only: && skips the increment for the settings fetch, so the 500 goes
    // to the first "/i" whichever request arrives first.
    std::atomic<int> sessionCalls{0};
    server.setResponder([&](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        if (request.target == "/i" && sessionCalls++ == 0)
            reply.status = 500;
        else if (request.target == "/i")
            reply = {200, "ok", "text/plain", false};
        return reply;
    });
    auto analytics = client();
    wake();
    EXPECT_EQ(requestsTo("/i").size(), 1);
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 1u) << "kept for the next wake";
    wake();
    const auto sent = requestsTo("/i");
    ASSERT_EQ(sent.size(), 2);
    // The retry repeats the stored request byte for byte, so it keeps its original timestamp. The
    // plain "ok" it receives is not JSON, yet it empties the queue.
    EXPECT_EQ(sent[1].body, sent[0].body);
    EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());
}

TEST_F(AnalyticsClientTest, AServerThatNeverAnswersDoesNotHoldUpTheShutDown)
{
    server.setResponder([](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Reply reply;
        // Only the session request hangs; the settings fetch gets a normal reply.
        reply.neverAnswer = request.target == "/i";
        return reply;
    });
    auto analytics = client();
    // Lets the settings fetch arrive first, so that the second request counted below must be the
    // begin-session one.
    ASSERT_TRUE(server.waitForRequests(1));
    AnalyticsModel::advanceClock(30s);
    ASSERT_TRUE(server.waitForRequests(2)) << "the begin-session request is under way";
    // Destroys the client while its request is still unanswered; the test would hang here if
    // shutdown waited for the reply.
    analytics.reset();
    EXPECT_FALSE(AnalyticsModel::isStarted());
    // The begin stays queued because no answer confirmed it, and closing the session adds the end
    // behind it.
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 2u) << "the unanswered begin and the end";
}

TEST_F(AnalyticsClientTest, TransportCallsFromTwoThreadsAtOnceShareNothing)
{
    // Echoes the target, so a response handed to the wrong thread would show the other path.
    server.setResponder([](const LoopbackHttpServer::Request& request) {
        return LoopbackHttpServer::Reply{200, "{\"path\":\"" + request.target + "\"}", "application/json", false};
    });
    AnalyticsTransport transport(server.baseUrl());
    // Holds both threads until the second arrives, so that the two sends overlap.
    std::latch ready(2);
    cly::HTTPResponse responses[2];
    const char* paths[2] = {"/i", "/o/sdk"};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i) {
        // The index is captured by value because the loop goes on changing it; each thread writes
        // its own response slot, read only after the joins.
        threads[i] = std::thread([&, i] {
            ready.arrive_and_wait();
            responses[i] = transport.send(true, paths[i], "n=" + std::to_string(i));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(responses[i].success) << paths[i];
        EXPECT_EQ(responses[i].data, json({{"path", paths[i]}}));
    }
    EXPECT_EQ(server.requests().size(), 2);
}

TEST_F(AnalyticsClientTest, TheTransportReportsWhatTheServerDid)
{
    // The status alone decides success. A 200 with an empty or non-JSON body gives an empty
    // object, valid JSON comes back as it is, even an array, and a failure gives null. In the GET
    // row the data moves into the query string and the body stays empty.
    const struct {
        bool post;
        int status;
        QByteArray body;
        bool success;
        json data;
        QByteArray target;
    } cases[] = {
        {true, 200, "{\"c\":{}}", true, json({{"c", json::object()}}), "/o/sdk"},
        {true, 200, "ok", true, json::object(), "/o/sdk"},
        {true, 200, "", true, json::object(), "/o/sdk"},
        {true, 200, "[1,2]", true, json::array({1, 2}), "/o/sdk"},
        {true, 500, "{}", false, nullptr, "/o/sdk"},
        {true, 404, "{}", false, nullptr, "/o/sdk"},
        {false, 200, "{}", true, json::object(), "/o/sdk?method=sc&app_key=k"},
    };
    AnalyticsTransport transport(server.baseUrl());
    for (const auto& c : cases) {
        server.setResponder([&](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply{c.status, c.body, "application/json", false};
        });
        // The server keeps requests from earlier rows, so the count is compared relative to this
        // one; exactly one more also shows that a 500 is not retried within send.
        const qsizetype before = server.requests().size();
        const cly::HTTPResponse response = transport.send(c.post, "/o/sdk", "method=sc&app_key=k");
        EXPECT_EQ(response.success, c.success) << c.body.constData() << " " << c.status;
        EXPECT_EQ(response.data, c.data) << c.body.constData() << " " << c.status;
        ASSERT_EQ(server.requests().size(), before + 1);
        const auto request = server.requests().last();
        EXPECT_EQ(request.method, c.post ? "POST" : "GET");
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.body, c.post ? QByteArray("method=sc&app_key=k") : QByteArray());
    }
}

TEST_F(AnalyticsClientTest, WithoutAServerOrOnceClosedTheTransportFailsAtOnce)
{
    AnalyticsTransport unnamed{QString()};
    EXPECT_FALSE(unnamed.send(true, "/i", "a=1").success);
    AnalyticsTransport closed(server.baseUrl());
    // The address is valid and the server is listening, so the failure below can only come from
    // close().
    closed.close();
    EXPECT_FALSE(closed.send(true, "/i", "a=1").success);
    EXPECT_TRUE(server.requests().isEmpty());

    // The built-in default names no server: a first run queues and waits.
    auto analytics = std::unique_ptr<Analytics>(Analytics::create(nullptr));
    EXPECT_TRUE(analytics->enabled());
    EXPECT_EQ(AnalyticsModel::configuration().appKey, kKey.toStdString());
    wake();
    // The begin-session request outlives the wake because there is no server to take it.
    EXPECT_EQ(AnalyticsModel::queuedRequests().size(), 1u);
}

// Uses no fixture, since it needs neither server nor stored settings. The unique ID wins when
// present; otherwise host and address are joined with a colon, which stays even when both are
// empty.
TEST(MachineIdTest, TheIdentityFallsBackToTheHostAndHardwareAddress)
{
    const struct {
        QByteArray uniqueId;
        QString host;
        QString address;
        QByteArray identity;
    } cases[] = {
        {"abc", "box", "AA:BB", "abc"},
        {"", "box", "AA:BB", "box:AA:BB"},
        {"", "box", "", "box:"},
        {"", "", "", ":"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quilvaron::machineIdentity(c.uniqueId, c.host, c.address), c.identity);
    // Hashes the identity of the table's last row, the case where nothing about the machine is
    // known.
    EXPECT_EQ(quilvaron::sha256Hex(QByteArray(":")),
              "e7ac0786668e0ff0f02b62bd04f45ff636fd82db63b1104601c975dc005f3a67");
    EXPECT_EQ(quilvaron::sha256Hex(std::string("abc")),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");

    const QString id = quilvaron::machineId();
    // SHA-256 has 256 bits, which at four bits per hex digit makes 64 characters.
    EXPECT_EQ(id.size(), 64);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(id).hasMatch());
    // A second call must give the same value, because the client sends it as the device ID.
    EXPECT_EQ(quilvaron::machineId(), id);
}

} // namespace
