// The frame loop as the surfaces see it: the controller runs on fake status
// items and notch panels, the test's frames are what it reads, and each
// frame is asked for by the surface's own clock signal.
#include "App.h"
#include "BarRenderer.h"
#include "Eventually.h"
#include "FakePresenterFactory.h"
#include "FrameRest.h"
#include "FrameState.h"
#include "FreshWorld.h"
#include "LineRenderer.h"
#include "LogCapture.h"
#include "MacNotchPresenter.h"
#include "MirrorRenderer.h"
#include "Palette.h"
#include "RidgeRenderer.h"
#include "RingRenderer.h"
#include "SurfaceStyle.h"
#include "TestFrames.h"
#include "appkit/AppKitModel.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quilvaron;
using quilvaron::test::FakePresenter;
namespace ak = quilvaron::appkit;

namespace {

// Drives an App through fake surfaces and checks what those surfaces received: a width, images,
// clock starts and stops, tab calls. A test sets options, saved settings and fakes.setUp first and
// publishes a frame before starting, because starting already draws the current frame. From then
// on a publish followed by a tick is one turn of the loop, while a tick alone offers the same
// frame again. Some tests leave the loop out and check the rest count, the surface style or the
// choice of renderer directly.
class FrameLoop : public ::testing::Test {
protected:

    // Starts app on the fake surfaces: a menu-bar run, or with options.fakeNotch
    // a notch-panel run. Its one surface, or null when it made none.
    FakePresenter* start(App& app)
    {
        // A failed start gives null just as a missing surface does, so callers check the result
        // before using it.
        if (!app.start())
            return nullptr;
        // This reads the fixture's options and factory, not the app's. A test that builds its App
        // from others has to find the surface itself.
        return options.fakeNotch ? fakes.panel() : fakes.bar();
    }

    // The surface's clock asks for a frame.
    static void tick(FakePresenter& surface) { Q_EMIT surface.frameDue(); }

    // A new frame at rest, asked for by the surface's clock.
    void quietFrame(FakePresenter& surface)
    {
        // The publish has to come before the tick: a tick that finds the last frame already drawn
        // neither draws nor counts it.
        frames.publish(0.0f);
        tick(surface);
    }

    test::FreshWorld world;
    test::LogCapture log;
    App::Options options;
    test::TestFrames frames;          // what the frame loop reads
    test::FakePresenterFactory fakes; // the surfaces
};

} // namespace

TEST_F(FrameLoop, StartingSizesTheSurfaceDrawsTheFirstFrameAndStartsItsClock)
{
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.5f, 1.0f);
    FakePresenter* bar = start(app);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(fakes.panels.isEmpty());

    EXPECT_EQ(bar->installs, 1);
    // 28 bars of 2 pt, 27 gaps of 1 pt and 8 pt of padding make 56 + 27 + 8 = 91. The image below
    // has two pixels to the point, so 91 by 22 pt becomes 182 by 44.
    EXPECT_DOUBLE_EQ(bar->widthPt, 91.0);
    ASSERT_EQ(bar->presented.size(), 1);
    EXPECT_EQ(bar->presented.front().size(), QSize(182, 44));
    EXPECT_EQ(bar->presented.front().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(bar->running);
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: drawing in the menu bar"), 1);
    tick(*bar);
    EXPECT_EQ(bar->presented.size(), 1) << "the first frame was the current one";
}

TEST_F(FrameLoop, AStatusItemThatFailsToInstallFailsTheStart)
{
    // The hook runs before the controller installs the surface, which is the only moment at which
    // the install can be made to fail.
    fakes.setUp = [](FakePresenter& p) { p.installSucceeds = false; };
    App app(options, nullptr, &frames, &fakes);
    EXPECT_FALSE(app.start());
    // One item was made, so a failed install is not tried again with a second one.
    ASSERT_EQ(fakes.bars.size(), 1);
    // The controller may have destroyed the failed item by now, and then the pointer reads as
    // null. Either way nothing was drawn on it.
    EXPECT_TRUE(fakes.bar() == nullptr || fakes.bar()->presented.isEmpty());
    EXPECT_EQ(log.count(QtCriticalMsg, "quilvaron: no surface could be installed"), 1);
    EXPECT_EQ(log.count(QtCriticalMsg, "quilvaron: could not create a menu bar item"), 1);
}

TEST_F(FrameLoop, TheFifthNewFrameAtRestStopsTheClockAndIsStillDrawn)
{
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.0f);
    FakePresenter* bar = start(app); // the first quiet frame
    ASSERT_NE(bar, nullptr);
    for (int i = 2; i <= 4; ++i) {
        quietFrame(*bar);
        EXPECT_TRUE(bar->running) << "frame " << i;
    }
    quietFrame(*bar);
    EXPECT_FALSE(bar->running);
    EXPECT_EQ(bar->clockStops, 1);
    // One image from the start, three from the loop and the fifth from the frame that stopped the
    // clock. Had the loop stopped before drawing, there would be four.
    EXPECT_EQ(bar->presented.size(), 5);

    // The count starts over: the clock, started again, sleeps after five more.
    bar->startClock();
    for (int i = 1; i <= 4; ++i)
        quietFrame(*bar);
    EXPECT_TRUE(bar->running);
    quietFrame(*bar);
    EXPECT_FALSE(bar->running);
    EXPECT_EQ(bar->clockStops, 2);
}

TEST_F(FrameLoop, WhatCountsAsRest)
{
    FrameState frame;
    EXPECT_TRUE(frameIsAtRest(frame));

    // A level and a peak sit right on the limit together, so neither comparison may treat the
    // limit itself as movement.
    frame.levels[3] = 0.001f;
    frame.peaks[27] = 0.001f;
    EXPECT_TRUE(frameIsAtRest(frame)) << "exactly 0.001 is at rest";

    // The peak is still at its permitted limit, so the level alone must make the difference here.
    // The steps below likewise put the last value back to zero before raising another.
    frame.levels[3] = 0.0011f;
    EXPECT_FALSE(frameIsAtRest(frame));

    frame.levels[3] = 0.0f;
    frame.peaks[27] = 0.002f;
    EXPECT_FALSE(frameIsAtRest(frame));

    frame.peaks[27] = 0.0f;
    // Levels and peaks are quiet again: presence by itself is enough to keep a frame from resting.
    frame.presence = 0.01f;
    EXPECT_FALSE(frameIsAtRest(frame));

    FrameState fewBands;
    // Four bands cover indexes 0 to 3, so the full level at index 10 must not count as movement.
    fewBands.bandCount = 4;
    fewBands.levels[10] = 1.0f; // beyond the band count: not looked at
    EXPECT_TRUE(frameIsAtRest(fewBands));
}

TEST_F(FrameLoop, TheRestCountSleepsOnTheFifthQuietFrameInARow)
{
    // Position n in sleeps is the answer to frame n. Ten quiet frames give a 1 at the fifth and
    // the tenth, as the count starts over once it has said yes. In "rrrrmrrrrr" the moving frame
    // throws away the four before it, so the 1 comes at the tenth frame and not at the sixth.
    const struct {
        const char* frames; // r: at rest, m: moving
        const char* sleeps; // 1 where the clock may sleep
    } cases[] = {
        {"rrrrr", "00001"},
        {"rrrrrrrrrr", "0000100001"},
        {"rrrrmrrrrr", "0000000001"},
        {"mmmmmm", "000000"},
        {"rrrrmrrrr", "000000000"},
    };
    for (const auto& c : cases) {
        // A new count for each case, since quiet frames left over from the case before would bring
        // the first 1 forward.
        RestCount rest;
        QString sleeps;
        for (const char* f = c.frames; *f; ++f)
            sleeps += rest.note(*f == 'r') ? QLatin1Char('1') : QLatin1Char('0');
        EXPECT_EQ(sleeps, QLatin1String(c.sleeps)) << c.frames;
    }
}

TEST_F(FrameLoop, MovementResetsTheRestCount)
{
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.0f);
    FakePresenter* bar = start(app);
    ASSERT_NE(bar, nullptr);
    // With the frame drawn at the start this makes four quiet frames, one short of stopping the
    // clock.
    for (int i = 0; i < 3; ++i)
        quietFrame(*bar);
    // If this did not clear the count, the first quiet frame after it would be the fifth and would
    // stop the clock.
    frames.publish(0.2f);
    tick(*bar);
    for (int i = 0; i < 4; ++i)
        quietFrame(*bar);
    EXPECT_TRUE(bar->running) << "four quiet frames since the movement";
    quietFrame(*bar);
    EXPECT_FALSE(bar->running);
}

TEST_F(FrameLoop, AFrameAlreadyDrawnIsNotDrawnOrCountedAgain)
{
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.0f);
    FakePresenter* bar = start(app);
    ASSERT_NE(bar, nullptr);
    // Nothing is published here, so the ten ticks meet the frame drawn at the start. If ticks were
    // counted instead of new frames, the fourth would already stop the clock.
    for (int i = 0; i < 10; ++i)
        tick(*bar);
    EXPECT_EQ(bar->presented.size(), 1);
    EXPECT_TRUE(bar->running);
    // Numbered from 2 because the frame drawn at the start is the first: after the loop the count
    // is four.
    for (int i = 2; i <= 4; ++i)
        quietFrame(*bar);
    EXPECT_TRUE(bar->running) << "the repeated frame counted once";
    quietFrame(*bar);
    EXPECT_FALSE(bar->running);
}

TEST_F(FrameLoop, NothingIsDrawnOrCountedWhileInvisibleOrTorn)
{
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.0f);
    FakePresenter* bar = start(app);
    ASSERT_NE(bar, nullptr);

    bar->visible = false;
    // Six quiet frames are more than the five that stop a visible surface's clock, so a count kept
    // while hidden would show.
    for (int i = 0; i < 6; ++i)
        quietFrame(*bar);
    EXPECT_EQ(bar->presented.size(), 1);
    EXPECT_TRUE(bar->running) << "frames not shown are not counted";

    bar->visible = true;
    frames.tornReads = true;
    // A failed read must leave the newest frame marked as not yet drawn, or the next good tick
    // would skip it.
    tick(*bar);
    EXPECT_EQ(bar->presented.size(), 1);

    frames.tornReads = false;
    // No publish comes before this tick. The frame drawn is the last one published while the
    // surface was hidden, which shows that neither the hidden nor the torn ticks used it up.
    tick(*bar);
    EXPECT_EQ(bar->presented.size(), 2) << "the newest frame, once it can be read";
    // The count so far is two, the frame from the start and the one just drawn. The loop brings it
    // to four.
    for (int i = 3; i <= 4; ++i)
        quietFrame(*bar);
    EXPECT_TRUE(bar->running);
    quietFrame(*bar);
    EXPECT_FALSE(bar->running) << "the fifth frame drawn";
}

// Painting into a QImage whose data something else still shares makes a copy first. If the fake
// kept its whole history, both buffers would stay shared and the serial numbers below would keep
// changing.
TEST_F(FrameLoop, FramesAreDrawnIntoTwoImagesInTurn)
{
    // The surface holds on to the image it shows, and to no other.
    fakes.setUp = [](FakePresenter& p) { p.keepEveryImage = false; };
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.3f, 1.0f);
    FakePresenter* bar = start(app);
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 4; ++i) {
        frames.publish(0.3f + 0.1f * i, 1.0f);
        tick(*bar);
    }
    // One image from the start and one for each of the four ticks.
    ASSERT_EQ(bar->presentedKeys.size(), 5);
    // An image's serial number (the high half of its cache key) is new for
    // every copy: each frame is drawn into one of the same two images.
    const auto serial = [bar](int i) { return bar->presentedKeys[i] >> 32; };
    // Neighbouring frames use different images, so the one on show is not painted over while the
    // next is drawn.
    EXPECT_NE(serial(0), serial(1));
    // With images A and B the order is A B A B A, so each frame from index 2 on has the serial
    // number of the one two before it.
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(serial(i), serial(i - 2)) << "frame " << i;
    // The image shown last is shared with the controller's buffer, not a copy
    // that only the surface holds.
    EXPECT_FALSE(bar->presented.back().isDetached());
}

TEST_F(FrameLoop, AGeometryChangeRedrawsTheCurrentFrameOnAStoppedClock)
{
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.0f);
    FakePresenter* bar = start(app);
    ASSERT_NE(bar, nullptr);
    for (int i = 0; i < 4; ++i)
        quietFrame(*bar);
    // The start and four quiet frames make five. The clock has to be stopped here, or a redraw
    // below might be put down to a tick.
    ASSERT_FALSE(bar->running);
    const qsizetype drawn = bar->presented.size();
    const int widthCalls = bar->widthCalls;
    // The current frame was drawn before, and a tick would skip it. A new geometry makes the old
    // image unfit, so this path draws it again without a new frame or a running clock.
    Q_EMIT bar->geometryChanged();
    EXPECT_EQ(bar->presented.size(), drawn + 1);
    EXPECT_EQ(bar->widthCalls, widthCalls + 1) << "laid out again";
}

// The DSP worker hears the test signal and reports audio as active.
TEST_F(FrameLoop, ActiveAudioRestartsTheStoppedClockAndShowsTheTab)
{
    options.fakeAudio = true;
    for (const bool panelRun : {false, true}) {
        SCOPED_TRACE(panelRun ? "notch panel" : "status item");
        options.fakeNotch = panelRun;
        // Built inside the loop, so the app and the surface of one run are gone before the next
        // begins.
        App app(options, nullptr, &frames, &fakes);
        frames.publish(0.0f);
        FakePresenter* surface = start(app);
        ASSERT_NE(surface, nullptr);
        // No event is handled meanwhile, so the worker's report comes after the stop.
        for (int i = 0; i < 4; ++i)
            quietFrame(*surface);
        ASSERT_FALSE(surface->running);
        // Calls made while starting or stopping are dropped, so what is left below comes from the
        // restart.
        surface->tabCalls.clear();

        // Waiting handles the events held back so far, among them the worker's report. No tick or
        // publish from the test takes part in the restart.
        ASSERT_EVENTUALLY(surface->running, 10000);
        if (panelRun) {
            ASSERT_FALSE(surface->tabCalls.isEmpty());
            EXPECT_TRUE(surface->tabCalls.back());
        } else {
            // A status item has no tab to bring back, so the restart must make no tab call on it.
            EXPECT_TRUE(surface->tabCalls.isEmpty());
        }
    }
}

TEST_F(FrameLoop, ThePanelAtRestHidesItsTabOnlyWithAutoHideAndAReachableStatusItem)
{
    // With auto-hide on and the item in reach the tab goes away. With the item out of reach it
    // stays in spite of auto-hide, since the panel is then what the user has left. With auto-hide
    // off it stays anyway.
    const struct {
        bool autoHide;
        bool barUnreachable;
        bool tabShown;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "auto-hide " << c.autoHide << ", unreachable " << c.barUnreachable);
        // The screens one case sets would otherwise still be there in the next.
        ak::AppKitModel::reset();
        // A factory for each case, so that panel() cannot return a surface from the case before.
        test::FakePresenterFactory made;
        App::Options run = options;
        if (c.barUnreachable) {
            // A status item under the camera housing of a notched display gives way to the panel.
            ak::ScreenSpec screen;
            screen.frame = ak::NSMakeRect(0, 0, 1512, 982);
            ak::ScreenModel::setScreens({screen});
            ak::ScreenModel::setCameraHousing(0, 196, 37);
            made.setUp = [](FakePresenter& p) { p.obscured = true; };
        } else {
            run.fakeNotch = true;
        }
        App app(run, nullptr, &frames, &made);
        app.settingsStore().setNotchAutoHide(c.autoHide);
        // In the unreachable case the setting is off, so the panel can come only from the item
        // being obscured. The other cases ask for it outright.
        app.settingsStore().setUseNotchPanel(!c.barUnreachable);
        frames.publish(0.0f); // the panel's first frame, at rest
        ASSERT_TRUE(app.start());
        // The move from an obscured item to the panel may come after start has returned, so the
        // panel is waited for.
        ASSERT_EVENTUALLY(made.panel() != nullptr, 10000);
        FakePresenter* panel = made.panel();
        panel->tabCalls.clear();
        // The panel's first frame was quiet too, so these four bring it to the fifth, where the
        // clock stops.
        for (int i = 0; i < 4; ++i)
            quietFrame(*panel);
        EXPECT_FALSE(panel->running);
        // The four frames make a single tab call between them, which carries the decision whether
        // to show or hide it.
        ASSERT_EQ(panel->tabCalls.size(), 1);
        EXPECT_EQ(panel->tabCalls.front(), c.tabShown);
    }
}

TEST_F(FrameLoop, TheStatusItemDrawsFourteenBarsWhenCompactAndThePanelAlways28)
{
    // 56 + 27 + 8 = 91 pt for 28 bars, and below it 28 + 13 + 8 = 49 pt for 14.
    const double wide = 28 * 2.0 + 27 * 1.0 + 8.0;
    const double compact = 14 * 2.0 + 13 * 1.0 + 8.0;
    // A unit is one bar or one gap, and 28 bars with 27 gaps make 55. Here a unit is 157 / 55,
    // about 2.85 pt, which is between the limits of 2 and 7, so the bars fill the width exactly
    // and the total is 165.
    const double panelWidth = 157.0 + 2 * 4.0; // 55 units over the available width, and 4 pt pads
    const struct {
        bool panelRun;
        bool setting;
        bool itemPrefersCompact;
        double widthPt;
    } cases[] = {
        {false, false, false, wide},
        {false, false, true, compact},
        {false, true, false, compact},
        {true, false, false, panelWidth},
        {true, true, true, panelWidth},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "panel " << c.panelRun << ", setting " << c.setting << ", item "
                                        << c.itemPrefersCompact);
        options.fakeNotch = c.panelRun;
        // The hook refers to this round's case, so it is set anew in each round, before the
        // surface is made.
        fakes.setUp = [&c](FakePresenter& p) { p.compact = c.itemPrefersCompact; };
        App app(options, nullptr, &frames, &fakes);
        app.settingsStore().setCompact(c.setting);
        FakePresenter* surface = start(app);
        ASSERT_NE(surface, nullptr);
        EXPECT_DOUBLE_EQ(surface->widthPt, c.widthPt);
    }
}

TEST_F(FrameLoop, TheSurfaceStyleLaysOutTheBarsForWhereTheyAreDrawn)
{
    const LookTuning tuning;
    const QColor text(Qt::black);
    const auto style = [&](const SurfaceShape& shape) {
        return surfaceStyle(tuning, shape, QStringLiteral("signature"), text);
    };

    EXPECT_EQ(style({}).barCount, 28);
    EXPECT_TRUE(style({}).dropShadow);
    SurfaceShape compact;
    compact.compact = true;
    EXPECT_EQ(style(compact).barCount, 14);
    SurfaceShape compactPanel;
    compactPanel.isPanel = true;
    compactPanel.compact = true;
    compactPanel.availableWidthPt = 157.0;
    EXPECT_EQ(style(compactPanel).barCount, 28) << "the panel always draws 28 bars";

    SurfaceShape panel;
    panel.isPanel = true;
    panel.availableWidthPt = 200.0;
    const RenderStyle wide = style(panel);
    // 200 / 55 is about 3.64 pt, used for bars and gaps alike. The peak radius below is 0.45 of
    // that, about 1.64.
    EXPECT_NEAR(wide.barWidthPt, 200.0 / 55.0, 1e-12);
    EXPECT_NEAR(wide.barGapPt, 200.0 / 55.0, 1e-12);
    EXPECT_DOUBLE_EQ(wide.padLeftPt, 4.0);
    EXPECT_DOUBLE_EQ(wide.padRightPt, 4.0);
    EXPECT_NEAR(wide.peakRadiusPt, 0.45 * 200.0 / 55.0, 1e-12);
    EXPECT_DOUBLE_EQ(wide.padTopPt, 2.0);
    EXPECT_DOUBLE_EQ(wide.padBottomPt, 3.0);
    EXPECT_DOUBLE_EQ(wide.minBarHeightPt, 2.0);
    EXPECT_FALSE(wide.dropShadow);

    panel.availableWidthPt = 80.0;
    const RenderStyle narrow = style(panel);
    // 80 / 55 would be about 1.45 pt, so the lower limit of 2 applies and the bars take 110 pt,
    // more than the panel offers.
    EXPECT_DOUBLE_EQ(narrow.barWidthPt, 2.0);
    EXPECT_DOUBLE_EQ(narrow.barGapPt, 2.0);
    EXPECT_DOUBLE_EQ(narrow.padLeftPt, 4.0);
    // 0.45 of 2 pt would be 0.9, and the radius does not go below 1.
    EXPECT_DOUBLE_EQ(narrow.peakRadiusPt, 1.0);

    panel.availableWidthPt = 349.0;
    panel.expanded = true;
    const RenderStyle expanded = style(panel);
    EXPECT_DOUBLE_EQ(expanded.barWidthPt, 349.0 / 55.0);
    // In the expanded panel the lowest bar is as high as it is wide, about 6.35 pt, where the
    // closed panel uses 2.
    EXPECT_DOUBLE_EQ(expanded.minBarHeightPt, expanded.barWidthPt);
    EXPECT_DOUBLE_EQ(expanded.padTopPt, 4.0);
    EXPECT_DOUBLE_EQ(expanded.padBottomPt, 5.0);

    panel.availableWidthPt = 1000.0;
    // The same shape serves every step, so the flag from the step before has to be taken back.
    panel.expanded = false;
    const RenderStyle capped = style(panel);
    EXPECT_DOUBLE_EQ(capped.barWidthPt, 7.0);
    // 1000 / 55 is about 18.2 pt and is capped at 7. The bars then take 385 pt, and the remaining
    // 615 are split into 307.5 on either side.
    EXPECT_DOUBLE_EQ(capped.padLeftPt, (1000.0 - 55 * 7.0) / 2.0);
}

TEST_F(FrameLoop, TheSurfaceStyleCarriesTheTuningThePresetAndTheIdleOpacity)
{
    LookTuning tuning;
    tuning.strands.tiltDegrees = 12.5;
    tuning.ridge.amplitude = 0.25;
    tuning.lines.widthPt = 1.5;
    tuning.mirror.widthPt = 2.5;
    tuning.ring.reach = 0.4;
    tuning.bloom.enabled = true;
    tuning.bloom.threshold = 0.33;
    const QColor text(Qt::black);
    const RenderStyle style = surfaceStyle(tuning, {}, QStringLiteral("mono"), text);
    EXPECT_EQ(style.strands, tuning.strands);
    EXPECT_EQ(style.ridge, tuning.ridge);
    EXPECT_EQ(style.lines, tuning.lines);
    EXPECT_EQ(style.mirror, tuning.mirror);
    EXPECT_EQ(style.ring, tuning.ring);
    EXPECT_EQ(style.bloom, tuning.bloom);
    // This is 0.35 held as a float and widened to double. EXPECT_DOUBLE_EQ allows only a few of
    // the smallest steps of a double, so plain 0.35 would not match.
    EXPECT_DOUBLE_EQ(style.idleOpacity, 0.3499999940395355);

    RenderStyle mono;
    Palette::applyTo(mono, QStringLiteral("mono"), text);
    RenderStyle ember;
    Palette::applyTo(ember, QStringLiteral("ember"), text);
    // If the two presets shared their top colour, the comparison below could not tell which one
    // had been applied.
    ASSERT_NE(mono.topColor, ember.topColor);
    EXPECT_EQ(style.topColor, mono.topColor);
    EXPECT_EQ(style.bottomColor, mono.bottomColor);
    EXPECT_EQ(style.peakColor, mono.peakColor);
}

TEST_F(FrameLoop, ThePanelSpreadsItsBarsOverTheWidthItHasAndFollowsItsGeometry)
{
    options.fakeNotch = true;
    fakes.setUp = [](FakePresenter& p) { p.available = 200.0; };
    App app(options, nullptr, &frames, &fakes);
    FakePresenter* panel = start(app);
    ASSERT_NE(panel, nullptr);
    EXPECT_DOUBLE_EQ(panel->widthPt, 200.0 + 2 * 4.0);

    panel->available = 1000.0;
    // Changing the fake's field tells the controller nothing. The signal is what makes it read the
    // width again.
    Q_EMIT panel->geometryChanged();
    // The 385 pt of bars and twice 307.5 pt of padding add up to the full 1000.
    EXPECT_DOUBLE_EQ(panel->widthPt, 1000.0) << "bars capped at 7 pt, centred";
    panel->available = 80.0;
    Q_EMIT panel->geometryChanged();
    // 110 + 8 = 118 pt, wider than the 80 available: the smallest bar width wins over the fit.
    EXPECT_DOUBLE_EQ(panel->widthPt, 55 * 2.0 + 2 * 4.0) << "bars at least 2 pt";
}

namespace {

// The first image the status item presents in a run with this saved preset.
QImage firstImage(const App::Options& options, const QString& savedGradient, test::TestFrames& frames)
{
    // Declared before the app, which is given its address, so that it is destroyed after it.
    test::FakePresenterFactory fakes;
    App app(options, nullptr, &frames, &fakes);
    app.settingsStore().setGradientId(savedGradient);
    // Publishing moves the frame on, so each run starts again from the same state. Otherwise two
    // pictures could differ for reasons other than the preset.
    frames.frame = FrameState();
    frames.publish(0.5f, 1.0f);
    if (!app.start() || !fakes.bar() || fakes.bar()->presented.isEmpty())
        return {};
    return fakes.bar()->presented.front().copy();
}

} // namespace

TEST_F(FrameLoop, TheRunsPresetWinsOverTheSavedOneWhichStays)
{
    App::Options monoRun = options;
    monoRun.gradient = QStringLiteral("mono");
    const QImage mono = firstImage(options, QStringLiteral("mono"), frames);
    const QImage ember = firstImage(options, QStringLiteral("ember"), frames);
    ASSERT_FALSE(mono.isNull());
    // The two presets must give different pictures, or the next comparison would pass whichever of
    // them won.
    ASSERT_NE(mono, ember);
    EXPECT_EQ(firstImage(monoRun, QStringLiteral("ember"), frames), mono);
    // The last run saved ember and drew mono. Reading the store directly shows that the run's
    // choice was not written over it.
    EXPECT_EQ(QSettings().value("appearance/gradient").toString(), "ember");
}

TEST_F(FrameLoop, EveryLookIdWithoutALookOfItsOwnDrawsBars)
{
    // Ids are matched exactly, so "Bars" is as unknown as "no-such-look". Both end at the bars,
    // and no id here yields null.
    for (const char* id : {"bars", "Bars", "", "no-such-look"})
        EXPECT_NE(dynamic_cast<BarRenderer*>(App::makeVisualiser(QString::fromLatin1(id)).get()), nullptr) << id;
}

TEST_F(FrameLoop, ThePainterLooksHaveTheirOwnRenderers)
{
    EXPECT_NE(dynamic_cast<LineRenderer*>(App::makeVisualiser(QStringLiteral("lines")).get()), nullptr);
    EXPECT_NE(dynamic_cast<MirrorRenderer*>(App::makeVisualiser(QStringLiteral("mirror")).get()), nullptr);
    EXPECT_NE(dynamic_cast<RingRenderer*>(App::makeVisualiser(QStringLiteral("ring")).get()), nullptr);
    EXPECT_NE(dynamic_cast<RidgeRenderer*>(App::makeVisualiser(QStringLiteral("ridge")).get()), nullptr);
    // Near misses count as unknown: another case, a trailing space or a plural is not corrected.
    for (const char* id : {"Ring", "LINES", "mirror ", "ridges"})
        EXPECT_NE(dynamic_cast<BarRenderer*>(App::makeVisualiser(QString::fromLatin1(id)).get()), nullptr) << id;
}

TEST_F(FrameLoop, TheRingsSurfaceIsSquareInEveryLayout)
{
    options.viz = QStringLiteral("ring");
    {
        fakes.setUp = [](FakePresenter& p) { p.compact = true; };
        App app(options, nullptr, &frames, &fakes);
        app.settingsStore().setCompact(true);
        frames.publish(0.5f, 1.0f);
        FakePresenter* bar = start(app);
        ASSERT_NE(bar, nullptr);
        // The width follows the item's height of 22 pt. The bars' compact width of 49 pt plays no
        // part, though both the setting and the item ask for compact.
        EXPECT_DOUBLE_EQ(bar->widthPt, 22.0);
        EXPECT_EQ(bar->presented.back().size(), QSize(44, 44));
    }

    options.fakeNotch = true;
    fakes.setUp = [](FakePresenter& p) {
        p.height = 20.0;
        p.available = 157.0;
    };
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.5f, 1.0f);
    FakePresenter* panel = start(app);
    ASSERT_NE(panel, nullptr);
    // The height of 20 pt decides again, and the 157 pt on offer are left unused.
    EXPECT_DOUBLE_EQ(panel->widthPt, 20.0);
    EXPECT_EQ(panel->presented.back().size(), QSize(40, 40));

    // Expanding grows the panel's strip: the ring grows with its height.
    panel->expanded = true;
    panel->height = 54.0;
    panel->available = 349.0;
    Q_EMIT panel->geometryChanged();
    EXPECT_DOUBLE_EQ(panel->widthPt, 54.0);
    EXPECT_EQ(panel->presented.back().size(), QSize(108, 108));
}

TEST_F(FrameLoop, TheActiveLookIsTheRunsElseTheSavedOne)
{
    {
        // The app is not started here: the look can be asked for before any surface exists, and a
        // setting changed later shows at once.
        App app(options, nullptr, &frames);
        EXPECT_EQ(app.activeVizId(), "bars");
        app.settingsStore().setVizStyle(QStringLiteral("ring"));
        EXPECT_EQ(app.activeVizId(), "ring");
    }
    options.viz = QStringLiteral("ridge");
    App app(options, nullptr, &frames);
    EXPECT_EQ(app.activeVizId(), "ridge");
}

TEST_F(FrameLoop, TheShotIsTheFirstFrameFromIndex121)
{
    QTemporaryDir dir;
    options.shotPath = dir.filePath(QStringLiteral("shot.png"));
    App app(options, nullptr, &frames, &fakes);
    // Each publish raises the index by one, so the start draws 119, the first tick 120 and the
    // second 121.
    frames.frame.frameIndex = 118;
    frames.publish(0.5f, 1.0f);
    FakePresenter* bar = start(app);
    ASSERT_NE(bar, nullptr);
    frames.publish(0.5f, 1.0f);
    tick(*bar);
    EXPECT_FALSE(QFile::exists(options.shotPath)) << "frame 120";
    EXPECT_EQ(bar->presented.size(), 2);

    frames.publish(0.5f, 1.0f);
    tick(*bar);
    // A file that is missing or cannot be read loads as a null image of size 0 by 0, so the size
    // check covers the writing too.
    const QImage written(options.shotPath);
    EXPECT_EQ(written.size(), QSize(182, 44));
}
