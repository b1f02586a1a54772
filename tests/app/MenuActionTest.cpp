// The controller's answers to the menu: every action id with its effects in
// the settings, on the surfaces and in the system services, the ids it must
// ignore, and the occasions on which the menu is rebuilt.
#include "App.h"
#include "AppTestAccess.h"
#include "TestFrames.h"
#include "FakePresenterFactory.h"
#include "AudioController.h"
#include "AudioSource.h"
#include "Eventually.h"
#include "LogCapture.h"
#include "Palette.h"
#include "QtPrinters.h"
#include "appkit/AppKitModel.h"
#include "coreaudio/HardwareModel.h"
#include "services/LoginItemModel.h"

#include <QApplication>
#include <QCoreApplication>
#include <QWidget>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <map>

using namespace quilvaron;
namespace ak = quilvaron::appkit;
using quilvaron::services::LoginItemModel;
using quilvaron::test::FakePresenter;

namespace {

using Stored = std::map<QString, QVariant>;

Stored storedSettings()
{
    QSettings raw;
    raw.sync();
    Stored out;
    for (const QString& key : raw.allKeys())
        out[key] = raw.value(key);
    return out;
}

// The keys whose values differ between two snapshots, with the new value
// (an invalid variant for a removed key).
Stored changes(const Stored& before, const Stored& after)
{
    Stored out;
    for (const auto& [key, value] : after) {
        const auto old = before.find(key);
        if (old == before.end() || old->second.toString() != value.toString())
            out[key] = value;
    }
    for (const auto& [key, value] : before)
        if (!after.count(key))
            out[key] = QVariant();
    return out;
}

QString describe(const Stored& stored)
{
    QStringList parts;
    for (const auto& [key, value] : stored)
        parts << key + "=" + value.toString();
    return parts.join(", ");
}

const MenuItem* findRow(const QList<MenuItem>& items, const QString& title)
{
    for (const MenuItem& item : items) {
        if (item.title == title)
            return &item;
        if (const MenuItem* inner = findRow(item.children, title))
            return inner;
    }
    return nullptr;
}

class MenuActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        ak::AppKitModel::reset();
        ak::ApplicationModel::setTerminateHandler([this] { ++terminations; });
        LoginItemModel::reset();
        model().reset();
        addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"), true);
        addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), false);
    }
    void TearDown() override
    {
        model().reset();
        LoginItemModel::reset();
        ak::AppKitModel::reset();
        QSettings().clear();
    }

    static coreaudio::HardwareModel& model() { return coreaudio::HardwareModel::shared(); }
    static void addOutput(const QString& uid, const QString& name, bool isDefault)
    {
        coreaudio::DeviceSpec spec;
        spec.uid = uid;
        spec.name = name;
        spec.outputChannels = 2;
        spec.defaultOutput = isDefault;
        model().addDevice(spec);
    }

    // Starts app, made with the fake surfaces, as a menu-bar run; its status item.
    FakePresenter* startOnFakeBar(App& app) { return app.start() ? fakes.bar() : nullptr; }

    // The menu the status item is given when it is about to open.
    static QList<MenuItem> menuOf(FakePresenter& bar)
    {
        Q_EMIT bar.menuAboutToShow();
        return bar.menus.back();
    }

    int terminations = 0;
    test::LogCapture log;
    App::Options options;
    test::TestFrames frames;          // what the frame loop reads
    test::FakePresenterFactory fakes; // the surfaces, for the tests that pass it
};

// A status item and a notch panel, both with their clocks stopped.
struct TwoSurfaces {
    explicit TwoSurfaces(App& app)
        : access(app)
    {
        bar = access.add(false);
        panel = access.add(true);
        for (FakePresenter* p : {bar, panel}) {
            p->stopClock();
            p->clockStarts = 0;
            p->widthCalls = 0;
            p->tabCalls.clear();
            p->menus.clear();
        }
        looks = {access.surface(0).visualiser.get(), access.surface(1).visualiser.get()};
    }
    bool lookReplaced(size_t i) { return access.surface(i).visualiser.get() != looks[i]; }

    AppTestAccess access;
    FakePresenter* bar = nullptr;
    FakePresenter* panel = nullptr;
    std::array<const Visualiser*, 2> looks{};
};

} // namespace

TEST_F(MenuActionTest, EveryIdWithItsEffects)
{
    enum Signal { NoSignal, Welcome, Splash, LoginItem };
    const struct {
        const char* id;
        Stored settings;    // what the action saves
        bool wakes;         // stopped clocks start, the panel shows its tab
        bool newLooks;      // every surface gets a new visualiser and is laid out again
        bool relaidOut;     // the surfaces are laid out again
        bool menuRefreshed; // the action itself rebuilds the menu
        Signal signal;
    } cases[] = {
        {"source:HeadphonesUID", {{"audio/sourceDeviceUid", "HeadphonesUID"}}, true, false, false, false, NoSignal},
        {"viz:ring", {{"appearance/visualiser", "ring"}}, true, true, true, false, NoSignal},
        {"viz:", {{"appearance/visualiser", ""}}, true, true, true, false, NoSignal},
        {"gradient:ember", {{"appearance/gradient", "ember"}}, true, false, false, false, NoSignal},
        {"toggle-compact", {{"appearance/compact", true}}, true, false, true, false, NoSignal},
        {"toggle-auto-hide", {{"notch/autoHide", false}}, true, false, false, false, NoSignal},
        {"toggle-input", {{"audio/inputEnabled", false}}, true, false, false, false, NoSignal},
        {"toggle-notch", {{"notch/usePanel", false}}, false, false, false, false, NoSignal},
        // Its refresh follows from the setting's change signal, which start() wires.
        {"toggle-welcome-at-startup", {{"app/welcomeAtStartup", false}}, false, false, false, false, NoSignal},
        {"toggle-login", {}, false, false, false, true, LoginItem},
        {"welcome", {}, false, false, false, false, Welcome},
        {"show-splash", {}, false, false, false, false, Splash},
        {"request-permission", {}, false, false, false, false, NoSignal},
        {"restart", {}, false, false, false, false, NoSignal},
        // Without the services start() makes: nothing but the refresh.
        {"check-for-updates", {}, false, false, false, false, NoSignal},
        {"toggle-analytics", {}, false, false, false, true, NoSignal},
        // Ignored: not an id. Matching is exact and case-sensitive.
        {"", {}, false, false, false, false, NoSignal},
        {"Quit", {}, false, false, false, false, NoSignal},
        {"quit ", {}, false, false, false, false, NoSignal},
        {"toggle", {}, false, false, false, false, NoSignal},
        {"viz", {}, false, false, false, false, NoSignal},
        {"Viz:ring", {}, false, false, false, false, NoSignal},
        {"source", {}, false, false, false, false, NoSignal},
        {"toggle-notch-panel", {}, false, false, false, false, NoSignal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        QSettings().clear();
        App app(options, nullptr, &frames);
        TwoSurfaces s(app);
        QSignalSpy welcome(&app, &App::welcomeRequested);
        QSignalSpy splash(&app, &App::splashRequested);
        QSignalSpy login(&app, &App::loginItemToggled);
        const Stored before = storedSettings();
        const int warningsBefore = log.texts(QtWarningMsg).size();

        s.access.menuAction(QString::fromUtf8(c.id));

        EXPECT_EQ(describe(changes(before, storedSettings())), describe(c.settings));
        for (FakePresenter* p : {s.bar, s.panel}) {
            EXPECT_EQ(p->clockStarts, c.wakes ? 1 : 0);
            EXPECT_EQ(p->running, c.wakes);
        }
        if (QLatin1String(c.id) == QLatin1String("toggle-auto-hide"))
            EXPECT_EQ(s.panel->tabCalls, (QList<bool>{true, true})) << "shown, then shown again on waking";
        else
            EXPECT_EQ(s.panel->tabCalls, c.wakes ? QList<bool>{true} : QList<bool>{});
        EXPECT_EQ(s.lookReplaced(0) && s.lookReplaced(1), c.newLooks);
        EXPECT_EQ(s.lookReplaced(0) || s.lookReplaced(1), c.newLooks);
        EXPECT_EQ(s.bar->widthCalls > 0, c.relaidOut);
        EXPECT_EQ(s.bar->menus.size(), c.menuRefreshed ? 1 : 0);
        EXPECT_EQ(welcome.size(), c.signal == Welcome ? 1 : 0);
        EXPECT_EQ(splash.size(), c.signal == Splash ? 1 : 0);
        EXPECT_EQ(login.size(), c.signal == LoginItem ? 1 : 0);

        const bool restart = QLatin1String(c.id) == QLatin1String("restart");
        EXPECT_EQ(ak::WorkspaceModel::openedApplications().size(), restart ? 1 : 0);
        EXPECT_EQ(ak::WorkspaceModel::openedURLs().size(),
                  QLatin1String(c.id) == QLatin1String("request-permission") ? 1 : 0);
        const bool warns = QLatin1String(c.id) == QLatin1String("toggle-input");
        EXPECT_EQ(log.texts(QtWarningMsg).size() - warningsBefore, warns ? 1 : 0);
        ak::AppKitModel::reset();
        ak::ApplicationModel::setTerminateHandler([this] { ++terminations; });
        LoginItemModel::reset();
    }
}

TEST_F(MenuActionTest, SettingsOpensTheSettingsWindow)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    const auto shown = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == QLatin1String("quilvaron settings"))
                return true;
        return false;
    };
    ASSERT_FALSE(shown());
    Q_EMIT bar->menuActionTriggered(QStringLiteral("settings"));
    EXPECT_TRUE(shown());
}

TEST_F(MenuActionTest, ChoosingASourceSavesItAndSwitchesTheCapture)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    Q_EMIT bar->menuActionTriggered(QStringLiteral("source:HeadphonesUID"));
    EXPECT_EQ(app.settingsStore().sourceDeviceUid(), "HeadphonesUID");
    EXPECT_EQ(app.audioControllerObject()->source()->sourceDeviceUid(), "HeadphonesUID");
    const QList<MenuItem> menu = menuOf(*bar);
    EXPECT_EQ(menu.front().detail, "Headphones");
    EXPECT_TRUE(findRow(menu, "Headphones")->checked);
    EXPECT_FALSE(findRow(menu, "All system audio")->checked);

    Q_EMIT bar->menuActionTriggered(QStringLiteral("source:"));
    EXPECT_EQ(app.settingsStore().sourceDeviceUid(), "");
    EXPECT_EQ(menuOf(*bar).front().detail, "All system audio");
    EXPECT_TRUE(findRow(menuOf(*bar), "All system audio")->checked);
}

TEST_F(MenuActionTest, TheSourceMenuListsTheOutputDevicesWithTheDefaultMarked)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    const MenuItem source = menuOf(*bar).front();
    ASSERT_EQ(source.children.size(), 4);
    EXPECT_EQ(source.children[2].title, "Speakers");
    EXPECT_EQ(source.children[2].id, "source:SpeakersUID");
    EXPECT_EQ(source.children[2].detail, "output");
    EXPECT_EQ(source.children[3].title, "Headphones");
    EXPECT_TRUE(source.children[3].detail.isEmpty());
}

TEST_F(MenuActionTest, ALookChosenWhileTheCommandLineSetsOneIsSavedButTheRunKeepsItsOwn)
{
    options.viz = QStringLiteral("ring");
    App app(options, nullptr, &frames);
    app.settingsStore().setVizStyle(QStringLiteral("ring"));
    TwoSurfaces s(app);
    const RenderStyle::Bloom ringBloom = s.access.surface(0).style.bloom;
    ASSERT_TRUE(ringBloom.enabled);

    s.access.menuAction(QStringLiteral("viz:bars"));
    EXPECT_EQ(QSettings().value("appearance/visualiser").toString(), "bars");
    EXPECT_TRUE(s.lookReplaced(0) && s.lookReplaced(1)) << "the surfaces draw the chosen look";
    EXPECT_TRUE(findRow(s.access.menu(), "Ring")->checked) << "the run's look keeps the check mark";
    EXPECT_FALSE(findRow(s.access.menu(), "Bars")->checked);
    EXPECT_TRUE(s.access.surface(0).style.bloom.enabled) << "the ring look's bloom stays in use";
}

TEST_F(MenuActionTest, AnEmptyLookIsSavedAndShownAsBars)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    Q_EMIT bar->menuActionTriggered(QStringLiteral("viz:ridge"));
    EXPECT_TRUE(findRow(menuOf(*bar), "Terrain")->checked);
    Q_EMIT bar->menuActionTriggered(QStringLiteral("viz:"));
    EXPECT_TRUE(QSettings().contains("appearance/visualiser"));
    EXPECT_EQ(QSettings().value("appearance/visualiser").toString(), "");
    EXPECT_TRUE(findRow(menuOf(*bar), "Bars")->checked);
    EXPECT_FALSE(findRow(menuOf(*bar), "Terrain")->checked);
}

TEST_F(MenuActionTest, APresetChosenRecoloursEverySurfaceAndIsChecked)
{
    App app(options, nullptr, &frames);
    TwoSurfaces s(app);
    s.access.menuAction(QStringLiteral("gradient:ember"));
    const Palette::Preset& ember = Palette::byId(QStringLiteral("ember"));
    EXPECT_EQ(s.access.surface(0).style.topColor, ember.top);
    EXPECT_EQ(s.access.surface(1).style.topColor, ember.top);
    EXPECT_TRUE(findRow(s.access.menu(), "Ember")->checked);
    EXPECT_FALSE(findRow(s.access.menu(), "Signature")->checked);
}

TEST_F(MenuActionTest, CompactHalvesTheBarsOfTheStatusItemAtOnce)
{
    App app(options, nullptr, &frames);
    TwoSurfaces s(app);
    const double wide = s.bar->widthPt;
    s.access.menuAction(QStringLiteral("toggle-compact"));
    EXPECT_EQ(s.access.surface(0).style.barCount, 14);
    EXPECT_LT(s.bar->widthPt, wide);
    EXPECT_TRUE(findRow(s.access.menu(), "Compact strip")->checked);
    s.access.menuAction(QStringLiteral("toggle-compact"));
    EXPECT_EQ(s.access.surface(0).style.barCount, 28);
    EXPECT_EQ(s.bar->widthPt, wide);
}

TEST_F(MenuActionTest, TheNotchToggleStoresTheWishClearsTheUnreachableFlagAndReviews)
{
    ak::ScreenSpec screen;
    screen.frame = ak::NSMakeRect(0, 0, 1512, 982);
    ak::ScreenModel::setScreens({screen});
    ak::ScreenModel::setCameraHousing(0, 196, 37);

    // The panel is shown: the wish is stored off and the review brings the status item back.
    {
        App app(options, nullptr, &frames);
        AppTestAccess access(app);
        access.review();
        ASSERT_TRUE(access.hasNotchSurface());
        EXPECT_TRUE(findRow(access.menu(), "Draw in the notch")->checked);
        ASSERT_TRUE(findRow(access.menu(), "Hide notch panel when silent"));
        access.menuAction(QStringLiteral("toggle-notch"));
        EXPECT_FALSE(app.settingsStore().useNotchPanel());
        EXPECT_TRUE(access.hasNotchSurface()) << "the review waits for its timer";
        ASSERT_EVENTUALLY(access.hasBarSurface() && !access.hasNotchSurface(), 10000);
        EXPECT_FALSE(findRow(access.menu(), "Draw in the notch")->checked);
        EXPECT_FALSE(findRow(access.menu(), "Hide notch panel when silent"));
    }
    // The status item is shown because the bar was found full: on again, and the flag is cleared.
    {
        App app(options, nullptr, &frames);
        app.settingsStore().setUseNotchPanel(false);
        AppTestAccess access(app);
        access.review();
        ASSERT_TRUE(access.hasBarSurface());
        access.setBarUnreachable(true);
        EXPECT_EQ(findRow(access.menu(), "Draw in the notch")->detail, "menu bar is full");
        access.menuAction(QStringLiteral("toggle-notch"));
        EXPECT_TRUE(app.settingsStore().useNotchPanel());
        EXPECT_FALSE(access.barUnreachable());
        ASSERT_EVENTUALLY(access.hasNotchSurface(), 10000);
        EXPECT_TRUE(findRow(access.menu(), "Draw in the notch")->detail.isEmpty());
    }
}

TEST_F(MenuActionTest, AMicrophoneThatCannotStartIsStoredOffWithAWarningAndStaysUnchecked)
{
    // This world has no input device, so there is no microphone to open.
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    app.settingsStore().setInputEnabled(true);
    ASSERT_FALSE(app.audioControllerObject()->source()->inputEnabled());
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-input"));
    EXPECT_FALSE(app.settingsStore().inputEnabled());
    EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: could not start input capture"), 1);
    EXPECT_FALSE(findRow(menuOf(*bar), "Include microphone input")->checked);
}

TEST_F(MenuActionTest, SwitchingTheMicrophoneOffAlwaysStoresOff)
{
    coreaudio::DeviceSpec microphone;
    microphone.uid = QStringLiteral("MicUID");
    microphone.name = QStringLiteral("Microphone");
    microphone.inputChannels = 1;
    microphone.defaultInput = true;
    model().addDevice(microphone);
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    AudioSource* source = app.audioControllerObject()->source();
    if (!source->setInputEnabled(true))
        GTEST_SKIP() << "the capture source does not open the microphone yet";
    app.settingsStore().setInputEnabled(true);
    EXPECT_TRUE(findRow(menuOf(*bar), "Include microphone input")->checked);
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-input"));
    EXPECT_FALSE(source->inputEnabled());
    EXPECT_FALSE(app.settingsStore().inputEnabled());
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}

TEST_F(MenuActionTest, TheLoginToggleReportsTheStateAfterwardsAndTheMenuShowsItAtOnce)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    bar->menus.clear();
    QSignalSpy toggled(&app, &App::loginItemToggled);

    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-login"));
    ASSERT_EQ(toggled.size(), 1);
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    ASSERT_EQ(bar->menus.size(), 1);
    EXPECT_TRUE(findRow(bar->menus.back(), "Open at Login")->checked);

    // A registration that fails leaves the login item off, and says so.
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-login"));
    LoginItemModel::setRegisterFailure(QStringLiteral("Operation not permitted"));
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-login"));
    ASSERT_EQ(toggled.size(), 3);
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
    EXPECT_FALSE(toggled.at(2).at(0).toBool());
    EXPECT_FALSE(findRow(bar->menus.back(), "Open at Login")->checked);
}

TEST_F(MenuActionTest, QuitAndRestartDoNothingMore)
{
    App app(options, nullptr, &frames);
    TwoSurfaces s(app);
    const Stored before = storedSettings();

    s.access.menuAction(QStringLiteral("restart"));
    ASSERT_EQ(ak::WorkspaceModel::openedApplications().size(), 1);
    EXPECT_TRUE(ak::WorkspaceModel::openedApplications().front().createsNewApplicationInstance);
    EXPECT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 2000)) << "the running instance ends";

    int loopResult = -1;
    QTimer::singleShot(0, [&] { s.access.menuAction(QStringLiteral("quit")); });
    QTimer::singleShot(2000, [] { QCoreApplication::exit(1); });
    loopResult = QCoreApplication::exec();
    EXPECT_EQ(loopResult, 0) << "quit ends the event loop";

    EXPECT_TRUE(changes(before, storedSettings()).empty());
    EXPECT_EQ(s.bar->clockStarts + s.panel->clockStarts, 0);
    EXPECT_TRUE(s.panel->tabCalls.isEmpty());
    EXPECT_EQ(s.bar->menus.size() + s.bar->removals, 0);
    EXPECT_EQ(terminations, 1);
}

TEST_F(MenuActionTest, TheRestartRowAppearsFromTheSecondRetryOn)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    AudioController* controller = app.audioControllerObject();
    EXPECT_FALSE(findRow(menuOf(*bar), "Restart quilvaron"));
    controller->retryAfterGrant();
    EXPECT_FALSE(findRow(menuOf(*bar), "Restart quilvaron"));
    controller->retryAfterGrant();
    ASSERT_TRUE(findRow(menuOf(*bar), "Restart quilvaron"));
    EXPECT_EQ(findRow(menuOf(*bar), "Restart quilvaron")->id, "restart");
}

TEST_F(MenuActionTest, TheMenuIsRebuiltOnEveryOccasionAndThePanelGetsTheDevices)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    ASSERT_TRUE(app.start());
    FakePresenter* bar = access.add(false);
    FakePresenter* panel = access.add(true);
    const auto rebuilds = [&] { return bar->menus.size(); };
    ASSERT_EQ(bar->menus.size(), panel->menus.size());
    int expected = rebuilds();

    Q_EMIT bar->menuAboutToShow();
    EXPECT_EQ(rebuilds(), ++expected) << "about to show";
    Q_EMIT panel->menuAboutToShow();
    EXPECT_EQ(rebuilds(), ++expected) << "the panel's menu about to show";
    Q_EMIT app.audioControllerObject()->permissionChanged(3);
    EXPECT_EQ(rebuilds(), ++expected) << "permission";
    app.settingsStore().setWelcomeAtStartup(false);
    EXPECT_EQ(rebuilds(), ++expected) << "welcome at startup";
    EXPECT_FALSE(findRow(bar->menus.back(), "Show Welcome at Startup")->checked);
    access.menuAction(QStringLiteral("toggle-welcome-at-startup"));
    EXPECT_EQ(rebuilds(), ++expected) << "welcome at startup from the menu";
    EXPECT_TRUE(findRow(bar->menus.back(), "Show Welcome at Startup")->checked);

    EXPECT_EQ(panel->menus.size(), bar->menus.size()) << "every surface gets the menu";
    ASSERT_FALSE(panel->deviceLists.isEmpty());
    EXPECT_EQ(panel->deviceLists.size(), panel->menus.size());
    EXPECT_EQ(panel->deviceLists.back().size(), 2);
    EXPECT_EQ(panel->deviceUids.back(), "");
    EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: could not start input capture"), 0);
}
