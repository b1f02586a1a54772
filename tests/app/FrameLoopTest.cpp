#include "App.h"
#include "AppTestAccess.h"
#include "TestFrames.h"
#include "BarRenderer.h"
#include "FakePresenter.h"
#include "FrameState.h"
#include "LineRenderer.h"
#include "MirrorRenderer.h"
#include "Palette.h"
#include "RidgeRenderer.h"
#include "RingRenderer.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>


using namespace quilvaron;

namespace {

class FrameLoop : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    App::Options options;
    test::TestFrames frames; // what the frame loop reads
};

} // namespace

TEST_F(FrameLoop, AddingASurfaceSizesItDrawsTheFirstFrameAndStartsItsClock)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.5f, 1.0f);
    test::FakePresenter* bar = access.add(false);
    ASSERT_NE(bar, nullptr);

    EXPECT_EQ(bar->installs, 1);
    EXPECT_DOUBLE_EQ(bar->widthPt, 91.0);
    EXPECT_EQ(bar->presented.size(), 1);
    EXPECT_EQ(bar->presented.front().size(), QSize(182, 44));
    EXPECT_EQ(bar->presented.front().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(bar->running);
    EXPECT_TRUE(access.isBarSurface(0));
    EXPECT_EQ(access.surface().lastFrame, 1u);
}

TEST_F(FrameLoop, ASurfaceThatFailsToInstallIsNotAdded)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    EXPECT_EQ(access.add(false, [](test::FakePresenter& p) { p.installSucceeds = false; }), nullptr);
    EXPECT_EQ(access.surfaceCount(), 0u);
}

TEST_F(FrameLoop, TheFifthNewFrameAtRestStopsTheClockAndIsStillDrawn)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.0f);
    test::FakePresenter* bar = access.add(false); // the first quiet frame
    for (int i = 2; i <= 4; ++i) {
        frames.publish(0.0f);
        access.frameDue();
        EXPECT_TRUE(bar->running) << "frame " << i;
        EXPECT_EQ(access.surface().quietFrames, i);
    }
    frames.publish(0.0f);
    access.frameDue();
    EXPECT_FALSE(bar->running);
    EXPECT_EQ(bar->clockStops, 1);
    EXPECT_EQ(access.surface().quietFrames, 0);
    EXPECT_EQ(bar->presented.size(), 5);
}

TEST_F(FrameLoop, WhatCountsAsRest)
{
    App app(options, nullptr, &frames);
    FrameState frame;
    EXPECT_TRUE(app.frameIsAtRest(frame));

    frame.levels[3] = 0.001f;
    frame.peaks[27] = 0.001f;
    EXPECT_TRUE(app.frameIsAtRest(frame)) << "exactly 0.001 is at rest";

    frame.levels[3] = 0.0011f;
    EXPECT_FALSE(app.frameIsAtRest(frame));

    frame.levels[3] = 0.0f;
    frame.peaks[27] = 0.002f;
    EXPECT_FALSE(app.frameIsAtRest(frame));

    frame.peaks[27] = 0.0f;
    frame.presence = 0.01f;
    EXPECT_FALSE(app.frameIsAtRest(frame));

    FrameState fewBands;
    fewBands.bandCount = 4;
    fewBands.levels[10] = 1.0f; // beyond the band count: not looked at
    EXPECT_TRUE(app.frameIsAtRest(fewBands));
}

TEST_F(FrameLoop, MovementResetsTheRestCount)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.0f);
    test::FakePresenter* bar = access.add(false);
    for (int i = 0; i < 3; ++i) {
        frames.publish(0.0f);
        access.frameDue();
    }
    EXPECT_EQ(access.surface().quietFrames, 4);
    frames.publish(0.2f);
    access.frameDue();
    EXPECT_EQ(access.surface().quietFrames, 0);
    EXPECT_TRUE(bar->running);
}

TEST_F(FrameLoop, AFrameAlreadyDrawnIsNotDrawnAgain)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.0f);
    test::FakePresenter* bar = access.add(false);
    const int quiet = access.surface().quietFrames;
    for (int i = 0; i < 10; ++i)
        access.frameDue();
    EXPECT_EQ(bar->presented.size(), 1);
    EXPECT_EQ(access.surface().quietFrames, quiet);
    EXPECT_TRUE(bar->running);
}

TEST_F(FrameLoop, NothingIsDrawnOrCountedWhileInvisibleOrTorn)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.0f);
    test::FakePresenter* bar = access.add(false);

    bar->visible = false;
    frames.publish(0.0f);
    access.frameDue();
    EXPECT_EQ(bar->presented.size(), 1);
    EXPECT_EQ(access.surface().quietFrames, 1);

    bar->visible = true;
    frames.tornReads = true;
    access.frameDue();
    EXPECT_EQ(bar->presented.size(), 1);
    EXPECT_EQ(access.surface().lastFrame, 1u);

    frames.tornReads = false;
    access.frameDue();
    EXPECT_EQ(bar->presented.size(), 2);
}

TEST_F(FrameLoop, FramesAreDrawnIntoTwoImagesInTurn)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.3f, 1.0f);
    test::FakePresenter* bar = access.add(false);
    for (int i = 0; i < 3; ++i) {
        frames.publish(0.3f + 0.1f * i, 1.0f);
        access.frameDue();
    }
    ASSERT_EQ(bar->presented.size(), 4);
    const QImage* images = access.surface().images.data();
    EXPECT_EQ(bar->presented[0].cacheKey() == bar->presented[2].cacheKey(),
              bar->presented[1].cacheKey() == bar->presented[3].cacheKey());
    EXPECT_NE(bar->presented[2].constBits(), bar->presented[3].constBits());
    // The image shown last is shared with the controller's buffer, not a copy.
    EXPECT_TRUE(bar->presented[3].constBits() == images[0].constBits()
                || bar->presented[3].constBits() == images[1].constBits());
}

TEST_F(FrameLoop, ARefreshRedrawsTheCurrentFrameOnAStoppedClock)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.0f);
    test::FakePresenter* bar = access.add(false);
    for (int i = 0; i < 4; ++i) {
        frames.publish(0.0f);
        access.frameDue();
    }
    ASSERT_FALSE(bar->running);
    const qsizetype drawn = bar->presented.size();
    access.refresh();
    EXPECT_EQ(bar->presented.size(), drawn + 1);
}

TEST_F(FrameLoop, ActiveAudioRestartsStoppedClocksAndShowsTheTab)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    test::FakePresenter* bar = access.add(false);
    test::FakePresenter* panel = access.add(true);
    bar->stopClock();
    panel->stopClock();
    access.audioBecameActive();
    EXPECT_TRUE(bar->running);
    EXPECT_TRUE(panel->running);
    ASSERT_FALSE(panel->tabCalls.isEmpty());
    EXPECT_TRUE(panel->tabCalls.back());
}

TEST_F(FrameLoop, ThePanelAtRestHidesItsTabOnlyWithAutoHideAndAReachableStatusItem)
{
    const struct {
        bool autoHide;
        bool barUnreachable;
        bool tabShown;
    } cases[] = {{true, false, false}, {true, true, true}, {false, false, true}};
    for (const auto& c : cases) {
        App app(options, nullptr, &frames);
        app.settingsStore().setNotchAutoHide(c.autoHide);
        AppTestAccess access(app);
        access.setBarUnreachable(c.barUnreachable);
        frames.publish(0.0f);
        test::FakePresenter* panel = access.add(true);
        for (int i = 0; i < 4; ++i) {
            frames.publish(0.0f);
            access.frameDue();
        }
        EXPECT_FALSE(panel->running);
        ASSERT_EQ(panel->tabCalls.size(), 1);
        EXPECT_EQ(panel->tabCalls.front(), c.tabShown) << c.autoHide << c.barUnreachable;
    }
}

TEST_F(FrameLoop, TheMenuBarDrawsFourteenBarsWhenCompact)
{
    {
        App app(options, nullptr, &frames);
        AppTestAccess access(app);
        access.add(false);
        EXPECT_EQ(access.surface().style.barCount, 28);
    }
    {
        App app(options, nullptr, &frames);
        AppTestAccess access(app);
        test::FakePresenter* bar = access.add(false, [](test::FakePresenter& p) { p.compact = true; });
        EXPECT_EQ(access.surface().style.barCount, 14);
        EXPECT_DOUBLE_EQ(bar->widthPt, 14 * 2.0 + 13 * 1.0 + 8.0);
    }
    {
        App app(options, nullptr, &frames);
        app.settingsStore().setCompact(true);
        AppTestAccess access(app);
        access.add(false);
        access.add(true);
        EXPECT_EQ(access.surface(0).style.barCount, 14);
        EXPECT_EQ(access.surface(1).style.barCount, 28) << "the panel always draws 28 bars";
    }
}

TEST_F(FrameLoop, TheNotchPanelSpreadsItsBarsOverTheAvailableWidth)
{
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    access.add(true, [](test::FakePresenter& p) { p.available = 200.0; });
    const RenderStyle& wide = access.surface(0).style;
    EXPECT_NEAR(wide.barWidthPt, 200.0 / 55.0, 1e-12);
    EXPECT_NEAR(wide.barGapPt, 200.0 / 55.0, 1e-12);
    EXPECT_DOUBLE_EQ(wide.padLeftPt, 4.0);
    EXPECT_DOUBLE_EQ(wide.padRightPt, 4.0);
    EXPECT_NEAR(wide.peakRadiusPt, 0.45 * 200.0 / 55.0, 1e-12);
    EXPECT_DOUBLE_EQ(wide.padTopPt, 2.0);
    EXPECT_DOUBLE_EQ(wide.padBottomPt, 3.0);
    EXPECT_DOUBLE_EQ(wide.minBarHeightPt, 2.0);
    EXPECT_FALSE(wide.dropShadow);
    EXPECT_TRUE(access.isNotchSurface(0));

    access.add(true, [](test::FakePresenter& p) { p.available = 80.0; });
    const RenderStyle& narrow = access.surface(1).style;
    EXPECT_DOUBLE_EQ(narrow.barWidthPt, 2.0);
    EXPECT_DOUBLE_EQ(narrow.barGapPt, 2.0);
    EXPECT_DOUBLE_EQ(narrow.padLeftPt, 4.0);
    EXPECT_DOUBLE_EQ(narrow.peakRadiusPt, 1.0);

    access.add(true, [](test::FakePresenter& p) {
        p.available = 349.0;
        p.expanded = true;
    });
    const RenderStyle& expanded = access.surface(2).style;
    EXPECT_DOUBLE_EQ(expanded.barWidthPt, 349.0 / 55.0);
    EXPECT_DOUBLE_EQ(expanded.minBarHeightPt, expanded.barWidthPt);
    EXPECT_DOUBLE_EQ(expanded.padTopPt, 4.0);
    EXPECT_DOUBLE_EQ(expanded.padBottomPt, 5.0);

    access.add(true, [](test::FakePresenter& p) { p.available = 1000.0; });
    const RenderStyle& capped = access.surface(3).style;
    EXPECT_DOUBLE_EQ(capped.barWidthPt, 7.0);
    EXPECT_DOUBLE_EQ(capped.padLeftPt, (1000.0 - 55 * 7.0) / 2.0);
}

TEST_F(FrameLoop, TheStyleTakesTheRunsPresetAndTheSavedLook)
{
    options.gradient = QStringLiteral("mono");
    App app(options, nullptr, &frames);
    app.settingsStore().setGradientId(QStringLiteral("ember"));
    AppTestAccess access(app);
    access.add(false);
    const RenderStyle& style = access.surface().style;
    EXPECT_DOUBLE_EQ(style.idleOpacity, 0.3499999940395355);
    EXPECT_TRUE(style.dropShadow);
    const QColor text = QGuiApplication::palette().color(QPalette::Current, QPalette::WindowText);
    RenderStyle mono;
    Palette::applyTo(mono, QStringLiteral("mono"), text);
    RenderStyle ember;
    Palette::applyTo(ember, QStringLiteral("ember"), text);
    ASSERT_NE(mono.topColor, ember.topColor);
    EXPECT_EQ(style.topColor, mono.topColor);
    EXPECT_EQ(style.bottomColor, mono.bottomColor);
    EXPECT_EQ(style.peakColor, mono.peakColor);
    EXPECT_EQ(app.settingsStore().gradientId(), "ember");
}

TEST_F(FrameLoop, EveryLookIdWithoutALookOfItsOwnDrawsBars)
{
    for (const char* id : {"bars", "Bars", "", "no-such-look"})
        EXPECT_NE(dynamic_cast<BarRenderer*>(App::makeVisualiser(QString::fromLatin1(id)).get()), nullptr) << id;
}

TEST_F(FrameLoop, ThePainterLooksHaveTheirOwnRenderers)
{
    EXPECT_NE(dynamic_cast<LineRenderer*>(App::makeVisualiser(QStringLiteral("lines")).get()), nullptr);
    EXPECT_NE(dynamic_cast<MirrorRenderer*>(App::makeVisualiser(QStringLiteral("mirror")).get()), nullptr);
    EXPECT_NE(dynamic_cast<RingRenderer*>(App::makeVisualiser(QStringLiteral("ring")).get()), nullptr);
    EXPECT_NE(dynamic_cast<RidgeRenderer*>(App::makeVisualiser(QStringLiteral("ridge")).get()), nullptr);
    for (const char* id : {"Ring", "LINES", "mirror ", "ridges"})
        EXPECT_NE(dynamic_cast<BarRenderer*>(App::makeVisualiser(QString::fromLatin1(id)).get()), nullptr) << id;
}

TEST_F(FrameLoop, TheRingsSurfaceIsSquareInEveryLayout)
{
    options.viz = QStringLiteral("ring");
    App app(options, nullptr, &frames);
    app.settingsStore().setCompact(true);
    AppTestAccess access(app);
    frames.publish(0.5f, 1.0f);

    test::FakePresenter* bar = access.add(false, [](test::FakePresenter& p) { p.compact = true; });
    ASSERT_NE(bar, nullptr);
    EXPECT_DOUBLE_EQ(bar->widthPt, 22.0);
    EXPECT_EQ(bar->presented.back().size(), QSize(44, 44));

    test::FakePresenter* panel = access.add(true, [](test::FakePresenter& p) {
        p.height = 20.0;
        p.available = 157.0;
    });
    ASSERT_NE(panel, nullptr);
    EXPECT_DOUBLE_EQ(panel->widthPt, 20.0);
    EXPECT_EQ(panel->presented.back().size(), QSize(40, 40));

    // Expanding grows the panel's strip: the ring grows with its height.
    panel->expanded = true;
    panel->height = 54.0;
    panel->available = 349.0;
    emit panel->geometryChanged();
    EXPECT_DOUBLE_EQ(panel->widthPt, 54.0);
    EXPECT_EQ(panel->presented.back().size(), QSize(108, 108));
}

TEST_F(FrameLoop, TheActiveLookIsTheRunsElseTheSavedOne)
{
    {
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
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.frame.frameIndex = 118;
    frames.publish(0.5f, 1.0f);
    test::FakePresenter* bar = access.add(false);
    frames.publish(0.5f, 1.0f);
    access.frameDue();
    EXPECT_EQ(access.surface().lastFrame, 120u);
    EXPECT_FALSE(QFile::exists(options.shotPath));
    EXPECT_EQ(bar->presented.size(), 2);

    frames.publish(0.5f, 1.0f);
    access.frameDue();
    const QImage written(options.shotPath);
    EXPECT_EQ(written.size(), QSize(182, 44));
}
