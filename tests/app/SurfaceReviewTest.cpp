#include "App.h"
#include "Eventually.h"
#include "FakePresenterFactory.h"
#include "FreshWorld.h"
#include "RecordingPresenterFactory.h"
#include "TestFrames.h"
#include "LogCapture.h"
#include "MacNotchPresenter.h"
#include "appkit/AppKit.h"
#include "appkit/AppKitModel.h"
#include "coreaudio/HardwareModel.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quilvaron;
namespace ak = quilvaron::appkit;

namespace {

const QString unreachableWarning = QStringLiteral(
    "quilvaron: the status item is not reachable in this menu bar; drawing in the notch instead, with the tab held out");

// The menu bar and screens of a laptop, chosen per test, and a store of
// settings of the test's own.
class SurfaceReview : public ::testing::Test {
protected:
    static void useScreen(bool notched)
    {
        ak::ScreenSpec screen;
        screen.frame = ak::NSMakeRect(0, 0, 1512, 982);
        screen.backingScale = 2.0;
        ak::ScreenModel::setScreens({screen});
        if (notched)
            ak::ScreenModel::setCameraHousing(0, 196, 37);
    }

    // Returns once the review (250 ms after a change) and the reachability
    // test (600 ms after a start) that are due by now have had their turn,
    // for the checks that nothing follows from them. A timer started after
    // them and due later fires after them, however slow the machine, so such
    // a check never passes without having looked.
    static void settle()
    {
        QTimer afterThem;
        afterThem.setSingleShot(true);
        afterThem.setTimerType(Qt::PreciseTimer);
        QSignalSpy fired(&afterThem, &QTimer::timeout);
        afterThem.start(700);
        ASSERT_TRUE(fired.wait(60000));
    }

    // Starts app, made with the fake surfaces, on a plain display; its status item.
    test::FakePresenter* startOnFakeBar(App& app)
    {
        useScreen(false);
        return app.start() ? fakes.bar() : nullptr;
    }

    test::FreshWorld world;
    test::LogCapture log;
    App::Options options;
    test::TestFrames frames;                    // what the frame loop reads
    test::RecordingPresenterFactory presenters; // the macOS surfaces the controller made
    test::FakePresenterFactory fakes;           // or fake ones, for the tests that pass it
};

} // namespace

TEST_F(SurfaceReview, WithoutANotchTheStatusItemDrawsAndStaysWhenReachable)
{
    useScreen(false);
    App app(options, nullptr, &frames, &presenters);
    ASSERT_TRUE(app.start());
    EXPECT_NE(presenters.bar(), nullptr);
    EXPECT_TRUE(presenters.panels.isEmpty());
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: drawing in the menu bar"), 1);

    settle();
    EXPECT_NE(presenters.bar(), nullptr);
    EXPECT_EQ(log.count(QtWarningMsg, unreachableWarning), 0);
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty()) << log.texts(QtWarningMsg).join('\n').toStdString();
}

TEST_F(SurfaceReview, ANotchedDisplayTakesThePanelWithItsTabOut)
{
    useScreen(true);
    App app(options, nullptr, &frames, &presenters);
    ASSERT_TRUE(app.start());
    ASSERT_NE(presenters.panel(), nullptr);
    EXPECT_TRUE(presenters.bars.isEmpty());
    EXPECT_TRUE(static_cast<MacNotchPresenter*>(presenters.panel())->isTabVisible());
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: drawing in the notch panel"), 1);
    settle();
    EXPECT_NE(presenters.panel(), nullptr);
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}

TEST_F(SurfaceReview, AStatusItemUnderTheHousingGivesWayToThePanel)
{
    useScreen(true);
    // Items already in the bar push ours to the left, under the housing.
    ak::MenuBarModel::setOccupiedWidths(0, 1512.0 / 2 - 40);
    App app(options, nullptr, &frames, &presenters);
    app.settingsStore().setUseNotchPanel(false);
    ASSERT_TRUE(app.start());
    ASSERT_NE(presenters.bar(), nullptr);
    EXPECT_TRUE(presenters.panels.isEmpty());

    ASSERT_EVENTUALLY(log.count(QtWarningMsg, unreachableWarning) > 0, 10000);
    EXPECT_EQ(log.count(QtWarningMsg, unreachableWarning), 1);
    ASSERT_NE(presenters.panel(), nullptr);
    ASSERT_EVENTUALLY(presenters.bar() == nullptr, 10000); // retired on the next turn of the event loop
    EXPECT_EQ(presenters.panels.size(), 1);
    EXPECT_TRUE(static_cast<MacNotchPresenter*>(presenters.panel())->isTabVisible());
}

TEST_F(SurfaceReview, AFullMenuBarWithoutANotchKeepsTheStatusItem)
{
    useScreen(false);
    ak::MenuBarModel::fill();
    App app(options, nullptr, &frames, &presenters);
    ASSERT_TRUE(app.start());
    ASSERT_NE(presenters.bar(), nullptr);
    ASSERT_EVENTUALLY(log.count(QtWarningMsg, unreachableWarning) > 0, 10000);
    EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: macOS is not showing the status item; the menu bar is full"), 1);
    EXPECT_NE(presenters.bar(), nullptr);
    EXPECT_TRUE(presenters.panels.isEmpty());

    // No further tests of the item while nothing changes.
    settle();
    EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: macOS is not showing the status item; the menu bar is full"), 1);
}

TEST_F(SurfaceReview, ABurstOfDisplayChangesGivesOneReview)
{
    App app(options, nullptr, &frames, &fakes);
    test::FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    useScreen(true); // the new display has a notch
    for (int i = 0; i < 3; ++i)
        Q_EMIT bar->screenConfigurationChanged();
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: displays changed, reviewing surfaces"), 3);
    EXPECT_EQ(fakes.panel(), nullptr) << "the review waits 250 ms after the last change";
    ASSERT_EVENTUALLY(fakes.panel() != nullptr, 10000);
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: drawing in the notch panel"), 1);
}

TEST_F(SurfaceReview, ChangesAPartWaitForQuietBeforeTheReview)
{
    App app(options, nullptr, &frames, &fakes);
    test::FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    useScreen(true); // the new display has a notch
    const auto reviewed = [this] { return fakes.panel() != nullptr; };

    // Three changes 100 ms apart: each restarts the wait, so the one review
    // comes 250 ms after the last of them.
    QElapsedTimer clock;
    clock.start();
    qint64 lastChange = -1;
    int changes = 0;
    QTimer pacer;
    pacer.setTimerType(Qt::PreciseTimer);
    pacer.setInterval(100);
    QObject::connect(&pacer, &QTimer::timeout, [&] {
        EXPECT_FALSE(reviewed()) << "reviewed before change " << changes + 1;
        Q_EMIT bar->screenConfigurationChanged();
        lastChange = clock.elapsed();
        if (++changes == 3)
            pacer.stop();
    });
    Q_EMIT bar->screenConfigurationChanged();
    ++changes;
    pacer.start();

    while (!reviewed() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const qint64 reviewedAt = clock.elapsed();
    ASSERT_TRUE(reviewed());
    ASSERT_EQ(changes, 3);
    // A coarse timer may fire up to 5% early.
    EXPECT_GE(reviewedAt - lastChange, 237) << "the review came too soon after the last change";
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: displays changed, reviewing surfaces"), 3);
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: drawing in the notch panel"), 1);
}

TEST_F(SurfaceReview, ANotchThatGoesAwayClearsTheUnreachableFlagAndBringsTheStatusItemBack)
{
    useScreen(true);
    ak::MenuBarModel::setOccupiedWidths(0, 1512.0 / 2 - 40);
    App app(options, nullptr, &frames, &presenters);
    app.settingsStore().setUseNotchPanel(false);
    ASSERT_TRUE(app.start());
    ASSERT_EVENTUALLY(presenters.panel() != nullptr && log.count(QtWarningMsg, unreachableWarning) == 1, 10000);

    // Without a notch the flag shows in what follows: the status item that
    // comes back is tested again, and found unshown in a bar that is full by now.
    ak::MenuBarModel::fill();
    ak::ScreenModel::removeCameraHousing(0); // posts the screen-parameters notification
    ASSERT_EVENTUALLY(presenters.panel() == nullptr && presenters.bars.size() == 2 && presenters.bar() != nullptr,
                      10000);
    ASSERT_EVENTUALLY(log.count(QtWarningMsg, unreachableWarning) == 2, 10000);
    EXPECT_EQ(log.count(QtWarningMsg, "quilvaron: macOS is not showing the status item; the menu bar is full"), 1);
    EXPECT_NE(presenters.bar(), nullptr) << "without a notch the status item stays";
}

TEST_F(SurfaceReview, AReviewThatChangesNothingSetsNoRateAndLogsNothing)
{
    App app(options, nullptr, &frames, &fakes);
    test::FakePresenter* bar = startOnFakeBar(app);
    ASSERT_NE(bar, nullptr);
    settle();
    bar->fps = 0;
    const int lines = static_cast<int>(log.entries().size());
    Q_EMIT bar->screenConfigurationChanged();
    settle(); // the review runs 250 ms after the change
    EXPECT_EQ(static_cast<int>(log.entries().size()), lines + 1) << "only the change itself is logged";
    EXPECT_EQ(bar->fps, 0) << "no rate was set";
    EXPECT_EQ(fakes.bars.size(), 1);
    EXPECT_EQ(fakes.bar(), bar);
    EXPECT_TRUE(fakes.panels.isEmpty());
}

TEST_F(SurfaceReview, TheFrameRateHalvesInLowPowerModeWhenTheSettingAsks)
{
    const struct {
        bool halfRate;
        bool lowPower;
        int fps;
    } cases[] = {{true, true, 30}, {true, false, 60}, {false, true, 60}};
    for (const auto& c : cases) {
        App app(options, nullptr, &frames, &fakes);
        app.settingsStore().setHalfRateOnBattery(c.halfRate);
        ak::ApplicationModel::setLowPowerMode(c.lowPower);
        ASSERT_TRUE(app.start());
        test::FakePresenter* surface = fakes.bar();
        ASSERT_NE(surface, nullptr);
        EXPECT_EQ(surface->fps, c.fps) << c.halfRate << c.lowPower;
    }
    ak::ApplicationModel::setLowPowerMode(false);
}

TEST_F(SurfaceReview, StartFailsWithTheCriticalMessageWhenNoStatusItemCanBeMade)
{
    useScreen(false);
    ak::MenuBarModel::setStatusItemsAvailable(false);
    App app(options, nullptr, &frames);
    EXPECT_FALSE(app.start());
    EXPECT_EQ(log.count(QtCriticalMsg, "quilvaron: no surface could be installed"), 1);
    EXPECT_EQ(log.count(QtCriticalMsg, "quilvaron: could not create a menu bar item"), 1);
}

TEST_F(SurfaceReview, TheFakeNotchSwitchGivesThePanelOnAPlainDisplay)
{
    useScreen(false);
    options.fakeNotch = true;
    App app(options, nullptr, &frames, &fakes);
    ASSERT_TRUE(app.start());
    EXPECT_NE(fakes.panel(), nullptr);
    EXPECT_TRUE(fakes.bars.isEmpty());
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: drawing in the notch panel"), 1);
}

// A one-frame image run where the menu bar does not show the status item:
// nothing can be drawn, so the run gives up instead of waiting for ever.
TEST_F(SurfaceReview, AShotThatNothingDrawsEndsAsAFailedShot)
{
    useScreen(false);
    ak::MenuBarModel::fill();
    QTemporaryDir dir;
    options.shotPath = dir.filePath(QStringLiteral("shot.png"));
    options.fakeAudio = true;
    App app(options, nullptr, &frames, &presenters);
    ASSERT_TRUE(app.start());
    ASSERT_NE(presenters.bar(), nullptr);

    QObject bound; // the bound's timer goes with the test
    QTimer::singleShot(30000, &bound, [] { QCoreApplication::exit(2); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the run did not end by itself";
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: could not write %1").arg(options.shotPath)), 1);
    EXPECT_EQ(log.count(QtInfoMsg, QStringLiteral("quilvaron: nothing was drawn for 5 s")), 1);
    EXPECT_FALSE(QFile::exists(options.shotPath));
}

TEST_F(SurfaceReview, TheMenuOffersQuitAndQuitEndsTheRun)
{
    App app(options, nullptr, &frames, &fakes);
    ASSERT_TRUE(app.start());
    test::FakePresenter* surface = fakes.bar();
    ASSERT_NE(surface, nullptr);
    Q_EMIT surface->menuAboutToShow();
    ASSERT_FALSE(surface->menus.isEmpty());
    const QList<MenuItem> menu = surface->menus.back();
    ASSERT_FALSE(menu.isEmpty());
    EXPECT_EQ(menu.back().title, "Quit quilvaron");
    EXPECT_EQ(menu.back().id, "quit");

    bool quit = false;
    QTimer::singleShot(0, [&] { Q_EMIT surface->menuActionTriggered(QStringLiteral("quit")); });
    QTimer::singleShot(2000, [&] { QCoreApplication::exit(1); });
    quit = QCoreApplication::exec() == 0;
    EXPECT_TRUE(quit);
    Q_EMIT surface->menuActionTriggered(QStringLiteral("no-such-action")); // ignored silently
    EXPECT_TRUE(log.texts(QtWarningMsg).isEmpty());
}
