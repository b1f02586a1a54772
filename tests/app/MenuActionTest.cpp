// The controller's answers to the menu: every action id with its effects in
// the settings, on the surfaces and in the system services, the ids it must
// ignore, and the occasions on which the menu is rebuilt.
#include "App.h"
#include "AudioController.h"
#include "AudioSource.h"
#include "Eventually.h"
#include "FakePresenterFactory.h"
#include "LogCapture.h"
#include "MacNotchPresenter.h"
#include "QtPrinters.h"
#include "TestFrames.h"
#include "appkit/AppKit.h"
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
#include <vector>

using namespace quilvaron;
namespace ak = quilvaron::appkit;
using quilvaron::services::LoginItemModel;
using quilvaron::test::FakePresenter;

namespace {

using Stored = std::map<QString, QVariant>;

// Snapshot of the saved settings. sync() first writes out pending changes and rereads the storage,
// so values set through other QSettings objects are included. The map keeps the keys sorted, which
// gives describe() a stable order.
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
    // Values are compared by their text, so a bool true and a stored "true" count as equal. With
    // before {a=1, b=2} and after {a=1, b=3, c=4} the result is {b=3, c=4}.
    Stored out;
    for (const auto& [key, value] : after) {
        const auto old = before.find(key);
        if (old == before.end() || old->second.toString() != value.toString())
            out[key] = value;
    }
    // The second pass finds keys that the first cannot see because they are gone from the later
    // snapshot.
    for (const auto& [key, value] : before)
        if (!after.count(key))
            out[key] = QVariant();
    return out;
}

// Joins the pairs as "key=value, key=value" in key order, so two sets of changes can be compared
// as text and a failure prints both. A removed key and one stored as an empty string both read
// "key=", so the test for the empty look checks contains() as well.
QString describe(const Stored& stored)
{
    QStringList parts;
    for (const auto& [key, value] : stored)
        parts << key + "=" + value.toString();
    return parts.join(", ");
}

// Searches depth first: a row is compared before its children, and the first match wins when
// titles repeat. The result points into the list's own storage and is good only while that storage
// lives; null means no such row.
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

// Fixture for an App run against fake surfaces and modelled system services. Tests create the App
// as a local, so it is destroyed before TearDown() resets the models and before the frames and
// fakes members it was given go away.
class MenuActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        ak::AppKitModel::reset();
        // Set after the model's reset, as the loops below do again after their own resets.
        // Counting replaces ending the process.
        ak::ApplicationModel::setTerminateHandler([this] { ++terminations; });
        MacNotchPresenter::setFakeNotch(false);
        LoginItemModel::reset();
        // The hardware model is emptied before the two outputs are added, so a test starts with
        // exactly these devices: Speakers as the default, Headphones beside it and no input
        // device.
        model().reset();
        addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"), true);
        addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), false);
    }
    void TearDown() override
    {
        model().reset();
        LoginItemModel::reset();
        MacNotchPresenter::setFakeNotch(false);
        ak::AppKitModel::reset();
        QSettings().clear();
    }

    static coreaudio::HardwareModel& model() { return coreaudio::HardwareModel::shared(); }
    static void addOutput(const QString& uid, const QString& name, bool isDefault)
    {
        // Two output channels and no input channels, so the device is offered as a source but
        // gives the microphone nothing to open.
        coreaudio::DeviceSpec spec;
        spec.uid = uid;
        spec.name = name;
        spec.outputChannels = 2;
        spec.defaultOutput = isDefault;
        model().addDevice(spec);
    }

    // Starts app, made with the fake surfaces, as a menu-bar run; its status item.
    FakePresenter* startOnFakeBar(App& app) { return app.start() ? fakes.bar() : nullptr; }

    // Starts app, made with the fake surfaces with a fake notch (a notch-panel
    // run) or without; its one surface.
    FakePresenter* startOnFake(App& app, bool panelRun)
    {
        // Null stands for a failed start, which the tests catch with an assertion before they use
        // the surface. panelRun must match the value given to runOptions(), because it selects
        // which of the factory's surfaces is returned.
        if (!app.start())
            return nullptr;
        return panelRun ? fakes.panel() : fakes.bar();
    }

    // Options for a run on the status item or on the notch panel.
    App::Options runOptions(bool panelRun) const
    {
        // Works on a copy, so a loop over both kinds of run does not carry the fake notch from one
        // turn into the next.
        App::Options run = options;
        run.fakeNotch = panelRun;
        return run;
    }

    // The menu the status item is given when it is about to open.
    static QList<MenuItem> menuOf(FakePresenter& bar)
    {
        // The app answers the signal before the emit returns, so the last menu is the fresh one.
        // The call itself adds an entry to bar.menus, which tests that count rebuilds have to
        // allow for.
        Q_EMIT bar.menuAboutToShow();
        return bar.menus.back();
    }

    int terminations = 0;
    test::LogCapture log;
    App::Options options;
    test::TestFrames frames;          // what the frame loop reads
    test::FakePresenterFactory fakes; // the surfaces, for the tests that pass it
};

// The surface's clock stopped, and what the controller did to it so far forgotten.
void stopAndForget(FakePresenter& surface)
{
    // Start-up already runs the clock, lays out the surface and hands over a menu. Clearing these
    // records afterwards lets a test expect exact counts for one action.
    surface.stopClock();
    surface.clockStarts = 0;
    surface.widthCalls = 0;
    surface.tabCalls.clear();
    surface.menus.clear();
}

} // namespace

// Runs the whole table twice, on the status item and on the notch panel, with cleared settings and
// a new App for each row so that no action sees the effects of an earlier one. A row states what
// should change; the checks also demand that nothing else does, which is how the ids to be ignored
// are covered.
TEST_F(MenuActionTest, EveryIdWithItsEffects)
{
    // The signal a row expects. The spies for the other two must stay empty, and with NoSignal all
    // three must.
    enum Signal { NoSignal, Welcome, Splash, LoginItem };
    const struct {
        const char* id;
        Stored settings;    // what the action saves
        bool wakes;         // a stopped clock starts, the panel shows its tab
        bool drawsRing;     // the surface draws the ring look from then on (square)
        bool relaidOut;     // the surface is laid out again
        int menuRefreshes;  // the menus the action rebuilds
        Signal signal;
    } cases[] = {
        {"source:HeadphonesUID", {{"audio/sourceDeviceUid", "HeadphonesUID"}}, true, false, false, 0, NoSignal},
        {"viz:ring", {{"appearance/visualiser", "ring"}}, true, true, true, 0, NoSignal},
        {"viz:", {{"appearance/visualiser", ""}}, true, false, true, 0, NoSignal},
        {"gradient:ember", {{"appearance/gradient", "ember"}}, true, false, false, 0, NoSignal},
        {"toggle-compact", {{"appearance/compact", true}}, true, false, true, 0, NoSignal},
        {"toggle-auto-hide", {{"notch/autoHide", false}}, true, false, false, 0, NoSignal},
        // Stored off already: start() found no microphone to open.
        {"toggle-input", {}, true, false, false, 0, NoSignal},
        // The wish is the opposite of what is shown (below: on is the default and
        // is not written); the review follows on its timer.
        {"toggle-notch", {}, false, false, false, 0, NoSignal},
        // Its refresh follows from the setting's change signal.
        {"toggle-welcome-at-startup", {{"app/welcomeAtStartup", false}}, false, false, false, 1, NoSignal},
        {"toggle-login", {}, false, false, false, 1, LoginItem},
        {"welcome", {}, false, false, false, 0, Welcome},
        {"show-splash", {}, false, false, false, 0, Splash},
        {"request-permission", {}, false, false, false, 0, NoSignal},
        {"restart", {}, false, false, false, 0, NoSignal},
        {"check-for-updates", {}, false, false, false, 0, NoSignal},
        // Once by the action and once by the client's change signal.
        {"toggle-analytics", {{"analyticsEnabled", false}}, false, false, false, 2, NoSignal},
        // Ignored: not an id. Matching is exact and case-sensitive.
        {"", {}, false, false, false, 0, NoSignal},
        {"Quit", {}, false, false, false, 0, NoSignal},
        {"quit ", {}, false, false, false, 0, NoSignal},
        {"toggle", {}, false, false, false, 0, NoSignal},
        {"viz", {}, false, false, false, 0, NoSignal},
        {"Viz:ring", {}, false, false, false, 0, NoSignal},
        {"source", {}, false, false, false, 0, NoSignal},
        {"toggle-notch-panel", {}, false, false, false, 0, NoSignal},
    };
    for (const bool panelRun : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << (panelRun ? "notch panel: " : "status item: ") << c.id);
            QSettings().clear();
            App app(runOptions(panelRun), nullptr, &frames, &fakes);
            FakePresenter* surface = startOnFake(app, panelRun);
            ASSERT_NE(surface, nullptr);
            stopAndForget(*surface);
            QSignalSpy welcome(&app, &App::welcomeRequested);
            QSignalSpy splash(&app, &App::splashRequested);
            QSignalSpy login(&app, &App::loginItemToggled);
            // Taken after start(), so what start-up itself stores, such as the microphone switched
            // off, does not count as an effect of the action.
            const Stored before = storedSettings();
            // The log runs through all rows of the test, so the warnings are counted as a
            // difference.
            const int warningsBefore = log.texts(QtWarningMsg).size();
            const bool toggleNotch = QLatin1String(c.id) == QLatin1String("toggle-notch");

            Q_EMIT surface->menuActionTriggered(QString::fromUtf8(c.id));

            // The one row whose saved value depends on the surface. On the panel the notch is
            // shown as on, so its opposite, off, is written. On the status item the opposite is
            // on, which is the default and leaves the settings unchanged.
            Stored saved = c.settings;
            if (toggleNotch && panelRun)
                saved = {{"notch/usePanel", false}};
            EXPECT_EQ(describe(changes(before, storedSettings())), describe(saved));
            // The clock was stopped above, so a waking action must start it exactly once and leave
            // it running. For the other rows it must stay stopped.
            EXPECT_EQ(surface->clockStarts, c.wakes ? 1 : 0);
            EXPECT_EQ(surface->running, c.wakes);
            // As a std::vector: Qt 6.4 compares an emptied QList<bool> with an
            // empty one through memcmp on a null pointer.
            const std::vector<bool> tabCalls(surface->tabCalls.begin(), surface->tabCalls.end());
            // The status item has no tab to show. On the panel a waking action shows it once,
            // while toggle-auto-hide shows it on its own account and again on waking, giving two
            // calls.
            if (!panelRun)
                EXPECT_TRUE(tabCalls.empty());
            else if (QLatin1String(c.id) == QLatin1String("toggle-auto-hide"))
                EXPECT_EQ(tabCalls, (std::vector<bool>{true, true})) << "shown, then shown again on waking";
            else
                EXPECT_EQ(tabCalls, c.wakes ? std::vector<bool>{true} : std::vector<bool>{});
            // The ring look is square, so width equal to height identifies it; the bars are wider
            // than high. Both directions are checked, so a row that should not select the ring
            // fails if it does.
            EXPECT_EQ(surface->widthPt == surface->height, c.drawsRing) << surface->widthPt;
            EXPECT_EQ(surface->widthCalls > 0, c.relaidOut);
            // The count starts from the list cleared in stopAndForget(). menuOf() is avoided here
            // because it would add a menu of its own.
            EXPECT_EQ(surface->menus.size(), c.menuRefreshes);
            EXPECT_EQ(welcome.size(), c.signal == Welcome ? 1 : 0);
            EXPECT_EQ(splash.size(), c.signal == Splash ? 1 : 0);
            EXPECT_EQ(login.size(), c.signal == LoginItem ? 1 : 0);

            // Restarting opens a new application instance and asking for permission opens one URL;
            // the remaining rows must leave both lists empty.
            const bool restart = QLatin1String(c.id) == QLatin1String("restart");
            EXPECT_EQ(ak::WorkspaceModel::openedApplications().size(), restart ? 1 : 0);
            EXPECT_EQ(ak::WorkspaceModel::openedURLs().size(),
                      QLatin1String(c.id) == QLatin1String("request-permission") ? 1 : 0);
            // The fixture has no input device, so switching the microphone on fails and warns
            // once. No other row may add a warning.
            const bool warns = QLatin1String(c.id) == QLatin1String("toggle-input");
            EXPECT_EQ(log.texts(QtWarningMsg).size() - warningsBefore, warns ? 1 : 0);
            // Empties the lists of opened applications and URLs, which the next row expects to
            // start at zero. The terminate handler is installed again after the reset.
            ak::AppKitModel::reset();
            ak::ApplicationModel::setTerminateHandler([this] { ++terminations; });
            LoginItemModel::reset();
        }
    }
}

TEST_F(MenuActionTest, SettingsOpensTheSettingsWindow)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    // Looks through the application's top-level widgets for a visible one with exactly this title.
    const auto shown = [] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && window->windowTitle() == QLatin1String("quilvaron settings"))
                return true;
        return false;
    };
    // Rules out a window left open earlier, so the check after the action proves that the action
    // opened it.
    ASSERT_FALSE(shown());
    Q_EMIT bar->menuActionTriggered(QStringLiteral("settings"));
    EXPECT_TRUE(shown());
}

TEST_F(MenuActionTest, ChoosingASourceSavesItAndSwitchesTheCapture)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    // The part after the colon is the device's uid. It has to reach both the settings and the
    // running source, so a change of either alone fails the test.
    Q_EMIT bar->menuActionTriggered(QStringLiteral("source:HeadphonesUID"));
    EXPECT_EQ(app.settingsStore().sourceDeviceUid(), "HeadphonesUID");
    EXPECT_EQ(app.audioControllerObject()->source()->sourceDeviceUid(), "HeadphonesUID");
    // The first row is the source row. Its detail names the current choice, and its children carry
    // the check marks that findRow() reaches.
    const QList<MenuItem> menu = menuOf(*bar);
    EXPECT_EQ(menu.front().detail, "Headphones");
    EXPECT_TRUE(findRow(menu, "Headphones")->checked);
    EXPECT_FALSE(findRow(menu, "All system audio")->checked);

    // Nothing after the colon is a valid choice: the empty uid stands for all system audio and is
    // stored as an empty string.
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
    // Asserted before indexing. The devices take positions 2 and 3 in the order in which SetUp()
    // added them.
    ASSERT_EQ(source.children.size(), 4);
    EXPECT_EQ(source.children[2].title, "Speakers");
    EXPECT_EQ(source.children[2].id, "source:SpeakersUID");
    // The detail marks the system's default output, which SetUp() made Speakers; Headphones below
    // has none.
    EXPECT_EQ(source.children[2].detail, "output");
    EXPECT_EQ(source.children[3].title, "Headphones");
    EXPECT_TRUE(source.children[3].detail.isEmpty());
}

TEST_F(MenuActionTest, ALookChosenWhileTheCommandLineSetsOneIsSavedButTheRunKeepsItsOwn)
{
    // The look from the options holds for the run, while the one in the settings is what the menu
    // changes. Both start as the ring here, so the results below show which of the two each part
    // of the app follows.
    options.viz = QStringLiteral("ring");
    App app(options, nullptr, &frames, &fakes);
    app.settingsStore().setVizStyle(QStringLiteral("ring"));
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    ASSERT_DOUBLE_EQ(bar->widthPt, 22.0) << "the ring";

    Q_EMIT bar->menuActionTriggered(QStringLiteral("viz:bars"));
    EXPECT_EQ(QSettings().value("appearance/visualiser").toString(), "bars");
    // The full strip by the formula of the compact test below: 28 bars of 2 points, 27 gaps of 1
    // and 8 points besides, 56 + 27 + 8 = 91.
    EXPECT_DOUBLE_EQ(bar->widthPt, 91.0) << "the surface draws the chosen look";
    EXPECT_TRUE(findRow(menuOf(*bar), "Ring")->checked) << "the run's look keeps the check mark";
    EXPECT_FALSE(findRow(menuOf(*bar), "Bars")->checked);
    // The active id still comes from the options, and so does the bloom looked up with it,
    // although the saved look is now the bars.
    EXPECT_EQ(app.activeVizId(), "ring");
    EXPECT_TRUE(app.bloomFor(app.activeVizId()).enabled) << "the ring look's bloom stays in use";
}

TEST_F(MenuActionTest, AnEmptyLookIsSavedAndShownAsBars)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    // Starts from another look, whose row is titled Terrain, so the check mark on Bars at the end
    // has to come from the empty id and not from the state at the start.
    Q_EMIT bar->menuActionTriggered(QStringLiteral("viz:ridge"));
    EXPECT_TRUE(findRow(menuOf(*bar), "Terrain")->checked);
    Q_EMIT bar->menuActionTriggered(QStringLiteral("viz:"));
    // The key must exist with an empty value. value() alone could not tell this from a missing
    // key, which also converts to an empty string.
    EXPECT_TRUE(QSettings().contains("appearance/visualiser"));
    EXPECT_EQ(QSettings().value("appearance/visualiser").toString(), "");
    EXPECT_TRUE(findRow(menuOf(*bar), "Bars")->checked);
    EXPECT_FALSE(findRow(menuOf(*bar), "Terrain")->checked);
}

TEST_F(MenuActionTest, APresetChosenRecoloursTheSurfaceFromTheNextFrameAndIsChecked)
{
    for (const bool panelRun : {false, true}) {
        SCOPED_TRACE(panelRun ? "notch panel" : "status item");
        QSettings().clear();
        App app(runOptions(panelRun), nullptr, &frames, &fakes);
        frames.publish(0.8f, 1.0f);
        FakePresenter* surface = startOnFake(app, panelRun);
        ASSERT_NE(surface, nullptr);
        // Publishes the same levels again, asks for a frame and takes the newest picture
        // presented. The deep copy keeps it unchanged when the app draws later frames, so pictures
        // from different moments can be compared.
        const auto nextPicture = [&] {
            frames.publish(0.8f, 1.0f);
            Q_EMIT surface->frameDue();
            return surface->presented.back().copy();
        };
        const QImage signature = nextPicture();
        // Without this check the difference expected below could come from motion between frames
        // instead of the new colours.
        ASSERT_EQ(nextPicture(), signature) << "the same levels draw the same picture";

        Q_EMIT surface->menuActionTriggered(QStringLiteral("gradient:ember"));
        EXPECT_NE(nextPicture(), signature) << "drawn in the new colours";
        EXPECT_TRUE(findRow(menuOf(*surface), "Ember")->checked);
        EXPECT_FALSE(findRow(menuOf(*surface), "Signature")->checked);
    }
}

TEST_F(MenuActionTest, CompactHalvesTheBarsOfTheStatusItemAtOnce)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    const double wide = bar->widthPt;
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-compact"));
    // 28 + 13 + 8 = 49 points, against 91 for the full strip: the number of bars is halved, not
    // the width, since the 8 extra points stay.
    EXPECT_DOUBLE_EQ(bar->widthPt, 14 * 2.0 + 13 * 1.0 + 8.0) << "14 bars";
    EXPECT_LT(bar->widthPt, wide);
    EXPECT_TRUE(findRow(menuOf(*bar), "Compact strip")->checked);
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-compact"));
    // The second toggle must give back exactly the width measured at the start.
    EXPECT_EQ(bar->widthPt, wide);
    EXPECT_FALSE(findRow(menuOf(*bar), "Compact strip")->checked);
}

TEST_F(MenuActionTest, TheNotchToggleStoresTheWishClearsTheUnreachableFlagAndReviews)
{
    // A modelled screen with a camera housing. With it the app chooses the notch panel by itself,
    // without the fakeNotch option that the other tests use.
    ak::ScreenSpec screen;
    screen.frame = ak::NSMakeRect(0, 0, 1512, 982);
    ak::ScreenModel::setScreens({screen});
    ak::ScreenModel::setCameraHousing(0, 196, 37);

    // The panel is shown: the wish is stored off and the review brings the status item back.
    {
        // A factory of its own for this block, so its list of status items starts empty and can be
        // counted.
        test::FakePresenterFactory made;
        App app(options, nullptr, &frames, &made);
        ASSERT_TRUE(app.start());
        FakePresenter* panel = made.panel();
        ASSERT_NE(panel, nullptr);
        EXPECT_TRUE(made.bars.isEmpty());
        EXPECT_TRUE(findRow(menuOf(*panel), "Draw in the notch")->checked);
        ASSERT_TRUE(findRow(menuOf(*panel), "Hide notch panel when silent"));
        Q_EMIT panel->menuActionTriggered(QStringLiteral("toggle-notch"));
        EXPECT_FALSE(app.settingsStore().useNotchPanel());
        // The toggle only stores the wish at once; the surfaces are exchanged later by the review.
        // Checking before the event loop runs shows this order.
        EXPECT_TRUE(made.bars.isEmpty()) << "the review waits for its timer";
        // Waits for both halves of the exchange. The old panel pointer must not be used after
        // this, so the new surface is fetched from the factory again.
        ASSERT_EVENTUALLY(made.bar() != nullptr && made.panel() == nullptr, 10000);
        EXPECT_FALSE(findRow(menuOf(*made.bar()), "Draw in the notch")->checked);
        // The row for hiding the panel is offered only while the panel is in use.
        EXPECT_FALSE(findRow(menuOf(*made.bar()), "Hide notch panel when silent"));
    }
    // The panel is shown because the status item lay under the housing: the
    // toggle clears the flag, and the status item, reachable now, comes back.
    {
        test::FakePresenterFactory made;
        // A surface set up while no status item is recorded yet counts as obscured. So the first
        // status item is unreachable, and the one made after the toggle is not.
        made.setUp = [&made](FakePresenter& p) { p.obscured = made.bars.isEmpty(); };
        App app(options, nullptr, &frames, &made);
        // The wish is off before the start, so the panel can appear only because the status item
        // could not be reached.
        app.settingsStore().setUseNotchPanel(false);
        ASSERT_TRUE(app.start());
        ASSERT_EVENTUALLY(made.panel() != nullptr && made.bar() == nullptr, 10000);
        FakePresenter* panel = made.panel();
        EXPECT_EQ(findRow(menuOf(*panel), "Draw in the notch")->detail, "menu bar is full");
        Q_EMIT panel->menuActionTriggered(QStringLiteral("toggle-notch"));
        // The panel is shown, so the toggle's wish is off, which is what was stored already. The
        // visible effect therefore comes from the cleared flag.
        EXPECT_FALSE(app.settingsStore().useNotchPanel());
        ASSERT_EVENTUALLY(made.bar() != nullptr && made.panel() == nullptr, 10000);
        const MenuItem* row = findRow(menuOf(*made.bar()), "Draw in the notch");
        EXPECT_TRUE(row->detail.isEmpty());
        EXPECT_FALSE(row->checked);
        // The obscured status item from the start and the reachable one made after the toggle.
        EXPECT_EQ(made.bars.size(), 2);
    }
}

TEST_F(MenuActionTest, AMicrophoneThatCannotStartIsStoredOffWithAWarningAndStaysUnchecked)
{
    // This world has no input device, so there is no microphone to open.
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    // Changes the stored wish alone; the source stays off, as the next line confirms. The toggle
    // goes by the source, so it tries to switch on, fails, and writes off over the wish.
    app.settingsStore().setInputEnabled(true);
    ASSERT_FALSE(app.audioControllerObject()->source()->inputEnabled());
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-input"));
    EXPECT_FALSE(app.settingsStore().inputEnabled());
    // Exactly one: the failed attempt by the toggle warns, and the start before it did not.
    EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: could not start input capture"), 1);
    EXPECT_FALSE(findRow(menuOf(*bar), "Include microphone input")->checked);
}

TEST_F(MenuActionTest, SwitchingTheMicrophoneOffAlwaysStoresOff)
{
    // Adds the input device that the fixture leaves out, before the App is made, so that there is
    // a microphone to open.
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
    // The source is switched on directly and the setting is brought in line below. Both have to be
    // on for the toggle to be a switch-off.
    if (!source->setInputEnabled(true))
        GTEST_SKIP() << "the capture source does not open the microphone yet";
    app.settingsStore().setInputEnabled(true);
    EXPECT_TRUE(findRow(menuOf(*bar), "Include microphone input")->checked);
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-input"));
    EXPECT_FALSE(source->inputEnabled());
    EXPECT_FALSE(app.settingsStore().inputEnabled());
    // Switching off must not take the path of a failed start, which would warn.
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}

TEST_F(MenuActionTest, TheLoginToggleReportsTheStateAfterwardsAndTheMenuShowsItAtOnce)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    // Drops the menu given at start-up, so that one entry after the toggle means one rebuild.
    bar->menus.clear();
    QSignalSpy toggled(&app, &App::loginItemToggled);

    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-login"));
    ASSERT_EQ(toggled.size(), 1);
    // The signal's argument is the state reached. Over the three toggles of this test it is true
    // for the registration, false for the removal and false again for the registration that fails.
    EXPECT_TRUE(toggled.at(0).at(0).toBool());
    ASSERT_EQ(bar->menus.size(), 1);
    EXPECT_TRUE(findRow(bar->menus.back(), "Open at Login")->checked);

    // A registration that fails leaves the login item off, and says so.
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-login"));
    // Set after the second toggle, which unregisters, so that the failure meets the third one.
    LoginItemModel::setRegisterFailure(QStringLiteral("Operation not permitted"));
    Q_EMIT bar->menuActionTriggered(QStringLiteral("toggle-login"));
    ASSERT_EQ(toggled.size(), 3);
    EXPECT_FALSE(toggled.at(1).at(0).toBool());
    EXPECT_FALSE(toggled.at(2).at(0).toBool());
    // Reads the last menu directly instead of through menuOf(), which would build a new one and
    // hide a missing refresh by the action.
    EXPECT_FALSE(findRow(bar->menus.back(), "Open at Login")->checked);
}

TEST_F(MenuActionTest, QuitAndRestartDoNothingMore)
{
    for (const bool panelRun : {false, true}) {
        SCOPED_TRACE(panelRun ? "notch panel" : "status item");
        terminations = 0;
        App app(runOptions(panelRun), nullptr, &frames, &fakes);
        FakePresenter* surface = startOnFake(app, panelRun);
        ASSERT_NE(surface, nullptr);
        // Start-up effects are forgotten here, so the zeros checked at the end cover restart and
        // quit together.
        stopAndForget(*surface);
        const Stored before = storedSettings();

        Q_EMIT surface->menuActionTriggered(QStringLiteral("restart"));
        ASSERT_EQ(ak::WorkspaceModel::openedApplications().size(), 1);
        EXPECT_TRUE(ak::WorkspaceModel::openedApplications().front().createsNewApplicationInstance);
        // The new instance is opened at once, but the old one ends later, so the event loop has to
        // run for a while.
        EXPECT_TRUE(QTest::qWaitFor([&] { return terminations == 1; }, 2000)) << "the running instance ends";

        int loopResult = -1;
        // Posted through a timer because quitting has an effect only on a running event loop, and
        // exec() starts below.
        QTimer::singleShot(0, [&] { Q_EMIT surface->menuActionTriggered(QStringLiteral("quit")); });
        // Guards against a hang: if quit does not end the loop, this does after two seconds, with
        // 1 in place of the 0 expected below.
        QTimer::singleShot(2000, [] { QCoreApplication::exit(1); });
        loopResult = QCoreApplication::exec();
        EXPECT_EQ(loopResult, 0) << "quit ends the event loop";

        EXPECT_TRUE(changes(before, storedSettings()).empty());
        EXPECT_EQ(surface->clockStarts, 0);
        EXPECT_TRUE(surface->tabCalls.isEmpty());
        // Neither count can be negative, so a sum of zero means no new menu and no removed
        // surface.
        EXPECT_EQ(surface->menus.size() + surface->removals, 0);
        // Still the one from the restart: quit ends the event loop without asking the application
        // model to terminate.
        EXPECT_EQ(terminations, 1);
        // The second turn expects one opened application again, so the list from this turn has to
        // be emptied and the handler set anew.
        ak::AppKitModel::reset();
        ak::ApplicationModel::setTerminateHandler([this] { ++terminations; });
    }
}

TEST_F(MenuActionTest, TheRestartRowAppearsFromTheSecondRetryOn)
{
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    // The retries are made on the controller directly. The row depends on their number at the time
    // the menu is built, so menuOf() is called again after each: none at zero or one, present at
    // two.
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
    for (const bool panelRun : {false, true}) {
        SCOPED_TRACE(panelRun ? "notch panel" : "status item");
        QSettings().clear();
        App app(runOptions(panelRun), nullptr, &frames, &fakes);
        FakePresenter* surface = startOnFake(app, panelRun);
        ASSERT_NE(surface, nullptr);
        ASSERT_FALSE(surface->menus.isEmpty()) << "given a menu when it is made";
        const auto rebuilds = [&] { return surface->menus.size(); };
        // The start-up menus are the base. Each step below raises it by one before comparing, so a
        // missing rebuild and a doubled one both fail.
        qsizetype expected = rebuilds();

        Q_EMIT surface->menuAboutToShow();
        EXPECT_EQ(rebuilds(), ++expected) << "about to show";
        Q_EMIT app.audioControllerObject()->permissionChanged(3);
        EXPECT_EQ(rebuilds(), ++expected) << "permission";
        // Changed through the settings and not by a menu action, so the rebuild has to follow from
        // the setting's change signal.
        app.settingsStore().setWelcomeAtStartup(false);
        EXPECT_EQ(rebuilds(), ++expected) << "welcome at startup";
        EXPECT_FALSE(findRow(surface->menus.back(), "Show Welcome at Startup")->checked);
        // Turns the setting from off back to on. The same change signal causes the rebuild; the
        // action must not add a second one.
        Q_EMIT surface->menuActionTriggered(QStringLiteral("toggle-welcome-at-startup"));
        EXPECT_EQ(rebuilds(), ++expected) << "welcome at startup from the menu";
        EXPECT_TRUE(findRow(surface->menus.back(), "Show Welcome at Startup")->checked);

        if (panelRun) {
            // The counts are equal from the start on, so a device list came with the first menu
            // too. The last list holds the two outputs from SetUp(), and the empty uid stands for
            // all system audio.
            EXPECT_EQ(surface->deviceLists.size(), surface->menus.size()) << "the devices with every menu";
            ASSERT_FALSE(surface->deviceLists.isEmpty());
            EXPECT_EQ(surface->deviceLists.back().size(), 2);
            EXPECT_EQ(surface->deviceUids.back(), "");
        } else {
            EXPECT_TRUE(surface->deviceLists.isEmpty());
        }
        // Neither start-up nor a rebuild may try to open the microphone, which would fail here for
        // want of an input device.
        EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: could not start input capture"), 0);
    }
}

namespace {

// The row of a native menu (or of its submenus) that carries this action id.
std::shared_ptr<ak::NSMenuItem> rowWithId(const std::shared_ptr<ak::NSMenu>& menu, const QString& id)
{
    for (const auto& item : menu->itemArray()) {
        // The cast gives null both for a row without a represented object and for one whose object
        // is not a string, so such rows are passed over instead of being read.
        const auto represented = std::dynamic_pointer_cast<ak::NSString>(item->representedObject());
        if (represented && represented->toQString() == id)
            return item;
        // Descends only where a submenu exists and goes on with the next row if nothing is found
        // inside.
        if (item->submenu())
            if (auto inner = rowWithId(item->submenu(), id))
                return inner;
    }
    return nullptr;
}

} // namespace

// As a user does it: a click on the status item in the menu bar opens its
// menu, and the row chosen there takes effect.
TEST_F(MenuActionTest, RowsChosenInTheStatusItemsMenuTakeEffect)
{
    ak::ScreenSpec screen;
    screen.frame = ak::NSMakeRect(0, 0, 1512, 982);
    ak::ScreenModel::setScreens({screen});
    // Made without the fake factory, so the app uses its own status item on the AppKit model and
    // the whole way from click to setting is covered.
    App app(options, nullptr, &frames);
    ASSERT_TRUE(app.start());
    const auto items = ak::NSStatusBar::systemStatusBar()->items();
    ASSERT_EQ(items.size(), 1u);
    const std::shared_ptr<ak::NSStatusItem> item = items.front();
    // Asserted before front() is used. The clicks below go to this view inside the button, as a
    // user's would.
    ASSERT_FALSE(item->button()->subviews().empty());
    const std::shared_ptr<ak::NSView> view = item->button()->subviews().front();

    QString wanted;
    int opened = 0;
    // Plays the user: it is called with the menu that a click opens, and the row it returns is the
    // one chosen. It reads wanted by reference, so choose() can change the row between clicks.
    ak::EventModel::setMenuTracker([&](const std::shared_ptr<ak::NSMenu>& menu) {
        ++opened;
        return rowWithId(menu, wanted);
    });
    // wanted is set before the click, because the tracker runs during it.
    const auto choose = [&](const QString& id) {
        wanted = id;
        ak::EventModel::click(view);
    };

    // The width of the full strip, kept for the comparison after the compact toggle.
    const double bars = item->length();
    choose(QStringLiteral("gradient:ember"));
    EXPECT_EQ(app.settingsStore().gradientId(), "ember");
    choose(QStringLiteral("toggle-compact"));
    EXPECT_TRUE(app.settingsStore().compact());
    EXPECT_LT(item->length(), bars) << "half the bars";
    choose(QStringLiteral("viz:ring"));
    EXPECT_EQ(app.settingsStore().vizStyle(), "ring");
    EXPECT_DOUBLE_EQ(item->length(), ak::NSStatusBar::systemStatusBar()->thickness()) << "the ring is as wide as the bar is high";
    // One opening for each of the three choices.
    EXPECT_EQ(opened, 3);

    // The next opening shows the state: the rows just chosen carry check marks.
    std::shared_ptr<ak::NSMenu> shown;
    // Replaces the first tracker. It keeps the menu for inspection and returns null, which chooses
    // no row, so the state being checked does not change.
    ak::EventModel::setMenuTracker([&](const std::shared_ptr<ak::NSMenu>& menu) {
        shown = menu;
        return nullptr;
    });
    ak::EventModel::click(view);
    ASSERT_NE(shown, nullptr);
    // The ids cover a preset, a look and a switch. rowWithId() finds them in submenus too, and a
    // missing row stops the test before its state is read.
    for (const char* id : {"gradient:ember", "viz:ring", "toggle-compact"}) {
        const auto row = rowWithId(shown, QString::fromLatin1(id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_EQ(row->state(), ak::NSControlStateValueOn) << id;
    }
}
