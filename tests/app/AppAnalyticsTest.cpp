/*
 * These tests run a whole App against in-process models of the analytics SDK, the update checker
 * and the app toolkit, then read the outcome back from those models. The models are static and the
 * settings store is shared, so the fixture clears both around each test. Requests already packed
 * are read through queued(), while events still waiting must first be packed by packedEvents(). A
 * test sets its options and saved settings before it builds the App, because the launch requests
 * depend on them.
 */
#include "Analytics.h"
#include "Eventually.h"
#include "App.h"
#include "FakePresenterFactory.h"
#include "TestFrames.h"
#include "AppUpdater.h"
#include "FormReader.h"
#include "LoopbackHttpServer.h"

#include "analytics/AnalyticsModel.h"
#include "appkit/AppKitModel.h"
#include "updates/UpdatesModel.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSysInfo>
#include <QTest>

#include <optional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;
using nlohmann::json;
using quilvaron::Analytics;
using quilvaron::App;
using quilvaron::AppUpdater;
using quilvaron::analytics::AnalyticsModel;
using quilvaron::test::parseForm;
using quilvaron::updates::UpdatesModel;

namespace {

// The controller's use of the analytics client and the update checker. The
// build names no analytics server, so what the client sends stays queued
// and is read from the SDK's queue.
class AppAnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The App reads this same store when it is built. A value left by an earlier run, such as
        // analyticsEnabled set to false, would silence the launch requests that other tests count.
        QSettings raw(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron"));
        raw.clear();
        raw.sync();
        AnalyticsModel::reset();
        UpdatesModel::reset();
        quilvaron::appkit::AppKitModel::reset();
        // The tests that look at the menu turn this off again before they build the App, which
        // takes the options in its constructor.
        options.windowed = true;
    }
    void TearDown() override
    {
        AnalyticsModel::reset();
        UpdatesModel::reset();
        QSettings(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron")).clear();
    }

    // Decodes each queued form body into a field map, oldest request first, so tests can use
    // back() for the newest one.
    static std::vector<std::map<std::string, std::string>> queued()
    {
        std::vector<std::map<std::string, std::string>> requests;
        for (const std::string& body : AnalyticsModel::queuedRequests())
            requests.push_back(parseForm(body));
        return requests;
    }

    // Packs the pending events into a request (the send fails: no server).
    static json packedEvents()
    {
        // The wake count is read before the clock moves. Read afterwards, it could already include
        // the wake caused by the jump, and the wait would then be for one that never comes.
        const int before = AnalyticsModel::wakes();
        AnalyticsModel::advanceClock(30s);
        EXPECT_TRUE(AnalyticsModel::waitForWakes(before + 1));
        const auto requests = queued();
        // Only the newest request is looked at. Without events in it the result is a JSON null,
        // whose size() is 0, so a caller's size check fails plainly instead of at() throwing here.
        if (requests.empty() || !requests.back().count("events"))
            return nullptr;
        return json::parse(requests.back().at("events"));
    }

    // The update feed: an appcast without releases.
    static void serveEmptyAppcast(quilvaron::test::LoopbackHttpServer& feed)
    {
        // The reply is the same for every path asked for. A channel with no items leaves nothing
        // to offer, so a check ends with the "You're up to date" window.
        feed.setResponder([](const quilvaron::test::LoopbackHttpServer::Request&) {
            return quilvaron::test::LoopbackHttpServer::Reply{200, "<rss><channel></channel></rss>",
                                                              "application/rss+xml", false};
        });
        UpdatesModel::setFeedAddress(feed.baseUrl() + "/appcast.xml");
    }

    // The App is given pointers to the frames and presenters below. As fixture members they
    // outlive the App that each test body builds on its stack.
    App::Options options;
    quilvaron::test::TestFrames frames;                // what the frame loop reads
    quilvaron::test::FakePresenterFactory presenters; // the surfaces it draws into
};

TEST_F(AppAnalyticsTest, TheLaunchSendsThePropertiesAndTheLaunchEvent)
{
    {
        // The block destroys this writer before the App is built, so both values are in the store
        // by then.
        QSettings raw(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron"));
        raw.setValue("appearance/visualiser", "ring");
        raw.setValue("appearance/gradient", "ember");
    }
    // The run's options differ from the saved values on purpose: the properties below must carry
    // the saved "ring" and "ember", not this run's "mirror" and "mono".
    options.viz = QStringLiteral("mirror");
    options.gradient = QStringLiteral("mono");
    App app(options, nullptr, &frames);
    ASSERT_TRUE(app.start());

    const auto requests = queued();
    // One request begins the session and five follow with one user property each, so properties[i]
    // is found in requests[i + 1].
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].at("begin_session"), "1");
    const std::pair<std::string, std::string> properties[] = {
        {"app_version", "0.3.0"},
        {"os", QSysInfo::productType().toStdString()},
        {"os_version", QSysInfo::productVersion().toStdString()},
        {"look", "ring"},
        {"gradient", "ember"},
    };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(json::parse(requests[i + 1].at("user_details")),
                  json({{"custom", {{properties[i].first, properties[i].second}}}}))
            << properties[i].first;
    // The launch event is still pending because it is recorded after the properties. A user
    // property packs the events queued before it, so an earlier launch event would already sit in
    // one of the six requests.
    EXPECT_EQ(AnalyticsModel::pendingEvents(), 1u);
    const json events = packedEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["key"], "launch");
    EXPECT_FALSE(events[0].contains("segmentation"));
}

TEST_F(AppAnalyticsTest, WithTheSwitchOffTheLaunchSendsNothing)
{
    // The temporary QSettings is destroyed at the end of this statement, so the switch is stored
    // before the App reads it.
    QSettings(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron")).setValue("analyticsEnabled", false);
    App app(options, nullptr, &frames);
    ASSERT_TRUE(app.start());
    // The Analytics object exists even with the switch off; what must not happen is a start of the
    // SDK client, which the counters below check.
    ASSERT_NE(app.findChild<Analytics*>(), nullptr);
    EXPECT_FALSE(app.findChild<Analytics*>()->enabled());
    EXPECT_EQ(AnalyticsModel::starts(), 0);
    EXPECT_TRUE(AnalyticsModel::queuedRequests().empty());
    EXPECT_EQ(AnalyticsModel::pendingEvents(), 0u);
}

TEST_F(AppAnalyticsTest, TheMenuFollowsTheSwitchAndTheUpdateCheckersState)
{
    // Declared before the App so that it is destroyed after it and can answer for as long as a
    // check may run.
    quilvaron::test::LoopbackHttpServer feed;
    serveEmptyAppcast(feed);

    options.windowed = false; // the menu lives on a surface
    App app(options, nullptr, &frames, &presenters);
    ASSERT_TRUE(app.start());
    quilvaron::test::FakePresenter* surface = presenters.bar();
    ASSERT_NE(surface, nullptr);
    auto* analytics = app.findChild<Analytics*>();
    auto* updater = app.findChild<AppUpdater*>();
    ASSERT_NE(analytics, nullptr);
    ASSERT_NE(updater, nullptr);
    EXPECT_TRUE(updater->canCheckForUpdates());

    // The fake surface keeps every menu it was given, so the growth of the list counts the
    // refreshes: one for the switch, one when the check begins and one when it ends.
    const qsizetype before = surface->menus.size();
    analytics->setEnabled(false);
    EXPECT_EQ(surface->menus.size(), before + 1);

    updater->checkForUpdates();
    // No event loop has run since the call, so the refresh at the start of a check must happen
    // inside checkForUpdates().
    EXPECT_EQ(surface->menus.size(), before + 2) << "the check began";
    // The end of the check depends on the reply from the feed, so this third menu has to be waited
    // for.
    ASSERT_EVENTUALLY_EQ(surface->menus.size(), before + 3, 10000);
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_EQ(UpdatesModel::windowTitle(), "You're up to date");
}

TEST_F(AppAnalyticsTest, TheWelcomeAtStartupSwitchSendsItsEventAndRefreshesTheMenu)
{
    options.windowed = false; // the menu lives on a surface
    App app(options, nullptr, &frames, &presenters);
    ASSERT_TRUE(app.start());
    quilvaron::test::FakePresenter* surface = presenters.bar();
    ASSERT_NE(surface, nullptr);
    const qsizetype before = surface->menus.size();
    // The setting is flipped from whatever it was, so the test holds for either default.
    const bool was = app.settingsStore().welcomeAtStartup();
    app.settingsStore().setWelcomeAtStartup(!was);
    EXPECT_EQ(surface->menus.size(), before + 1);
    const json events = packedEvents();
    // The launch event comes first, so the switch's own event is at index 1. Its value is text: if
    // the setting was true, it is now false and "on" is "0".
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1]["key"], "welcome_at_startup_toggled");
    EXPECT_EQ(events[1]["segmentation"], json({{"on", was ? "0" : "1"}}));
}

// The inner block destroys the App, and the destructor must end the session. The model keeps its
// queue after that, so end_session can still be read as the newest request.
TEST_F(AppAnalyticsTest, ShutDownEndsTheSessionAndStopsTheClient)
{
    {
        App app(options, nullptr, &frames);
        ASSERT_TRUE(app.start());
        EXPECT_TRUE(AnalyticsModel::isStarted());
    }
    EXPECT_FALSE(AnalyticsModel::isStarted());
    const auto requests = queued();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().count("end_session"), 1u);
}

// The menu's rows for the two services, and the events its actions send.
TEST_F(AppAnalyticsTest, TheMenuActionsSendTheirEventsAndDriveBothServices)
{
    quilvaron::test::LoopbackHttpServer feed;
    serveEmptyAppcast(feed);
    options.windowed = false; // the menu lives on a surface
    App app(options, nullptr, &frames, &presenters);
    ASSERT_TRUE(app.start());
    quilvaron::test::FakePresenter* surface = presenters.bar();
    ASSERT_NE(surface, nullptr);
    // Announces that the menu is opening, then searches the newest menu for an exact title. It
    // returns a copy, which stays as it was when later menus arrive, or nothing if no row matches.
    const auto row = [&](const QString& title) -> std::optional<quilvaron::MenuItem> {
        Q_EMIT surface->menuAboutToShow();
        for (const quilvaron::MenuItem& item : surface->menus.back())
            if (item.title == title)
                return item;
        return std::nullopt;
    };
    std::optional<quilvaron::MenuItem> updates = row(QStringLiteral("Check for Updates…"));
    std::optional<quilvaron::MenuItem> usage = row(QStringLiteral("Send Anonymous Usage Data"));
    ASSERT_TRUE(updates && usage);
    EXPECT_TRUE(updates->enabled);
    EXPECT_TRUE(usage->checked);

    // No device follows the colon, so the pick is reported below with "specific" as "false".
    Q_EMIT surface->menuActionTriggered(QStringLiteral("source:"));
    Q_EMIT surface->menuActionTriggered(QStringLiteral("viz:ring"));
    Q_EMIT surface->menuActionTriggered(QStringLiteral("toggle-login"));
    // A user property packs the events queued before it: gather them all.
    packedEvents();
    // The events are spread over several requests, because the look's user property packs the ones
    // before it. Joining them in queue order keeps the order of recording: launch, source, look,
    // login item.
    json events = json::array();
    for (const auto& request : queued())
        if (request.count("events"))
            for (const json& event : json::parse(request.at("events")))
                events.push_back(event);
    ASSERT_EQ(events.size(), 4u) << events.dump();
    EXPECT_EQ(events[1]["key"], "source_picked");
    EXPECT_EQ(events[1]["segmentation"], json({{"specific", "false"}}));
    EXPECT_EQ(events[2]["key"], "look_changed");
    EXPECT_EQ(events[2]["segmentation"], json({{"look", "ring"}}));
    EXPECT_EQ(events[3]["key"], "login_item_toggled");
    EXPECT_EQ(events[3]["segmentation"], json({{"on", "1"}}));
    const auto requests = queued();
    // The launch queues a look property too, so the whole queue is searched for the exact value
    // "ring" instead of taking the first look found.
    bool lookProperty = false;
    for (const auto& request : requests)
        if (request.count("user_details")
            && json::parse(request.at("user_details")) == json({{"custom", {{"look", "ring"}}}}))
            lookProperty = true;
    EXPECT_TRUE(lookProperty) << "the look is also set as a user property";

    // The check must start within the signal, so the count is compared at once; the window needs
    // the feed's reply and is waited for.
    const int checks = UpdatesModel::checksStarted();
    Q_EMIT surface->menuActionTriggered(QStringLiteral("check-for-updates"));
    EXPECT_EQ(UpdatesModel::checksStarted(), checks + 1);
    ASSERT_EVENTUALLY(UpdatesModel::windowShown(), 10000);

    const qsizetype menus = surface->menus.size();
    Q_EMIT surface->menuActionTriggered(QStringLiteral("toggle-analytics"));
    EXPECT_FALSE(app.findChild<Analytics*>()->enabled());
    EXPECT_GE(surface->menus.size(), menus + 1) << "the menu shows the switch at once";
    // The row is fetched again because the earlier copy still shows the switch as checked.
    usage = row(QStringLiteral("Send Anonymous Usage Data"));
    ASSERT_TRUE(usage);
    EXPECT_FALSE(usage->checked);
}

} // namespace
