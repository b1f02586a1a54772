// The controller's side of the tuning panels, worked through the panels of the
// diagnostics window and the settings window as a user would.
#include "App.h"
#include "DebugHud.h"
#include "Eventually.h"
#include "FakePresenterFactory.h"
#include "FreshWorld.h"
#include "MagnifiedPreview.h"
#include "PanelDriver.h"
#include "TestFrames.h"
#include "TopLevelWindows.h"
#include "VisualiserControls.h"

#include <QApplication>
#include <QSettings>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

// A glow to hand to the settings store as the fallback: getting exactly this back shows that
// nothing is saved for the look that was asked for.
RenderStyle::Bloom sentinelBloom()
{
    RenderStyle::Bloom bloom;
    bloom.threshold = 0.77;
    bloom.rayDecay = 0.71;
    return bloom;
}

// Counts by title whether or not a window is visible, because Qt lists hidden top-level widgets
// too. A closed window that was kept and a second one made beside it would therefore give 2.
int settingsWindowsOpen()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->windowTitle() == QLatin1String("quilvaron settings") ? 1 : 0;
    return count;
}

// Tests set options first and then call startRun(), which fills in the raw pointers below. Those
// pointers own nothing and are valid only for the run that set them.
class Tuning : public ::testing::Test {
protected:

    // A run with the diagnostics window on a fake status item (with
    // options.fakeNotch a fake notch panel) and, unless told otherwise, the
    // settings window.
    void startRun(bool withSettings = true)
    {
        options.hud = true;
        app = std::make_unique<App>(options, nullptr, &frames, &fakes);
        // Published before start(), so the loop's first read already finds levels of 0.5 and a
        // presence of 1.
        frames.publish(0.5f, 1.0f);
        // A failed ASSERT leaves only this helper, not the test that called it. The test body then
        // goes on with pointers that are null or left from an earlier run.
        ASSERT_TRUE(app->start());
        bar = options.fakeNotch ? fakes.panel() : fakes.bar();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(diagnosticsWindow(), nullptr);
        hud = diagnosticsWindow()->controls();
        ASSERT_NE(hud, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(diagnosticsWindow()));
        if (withSettings) {
            app->showSettings();
            settings = settingsPanel();
            ASSERT_NE(settings, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(settingsWindow()));
        }
    }

    // Builds a new App from what the last one saved, without starting it or giving it the fake
    // surfaces. The pointers bar, hud and settings are not refreshed, so only app may be used
    // afterwards.
    void restart()
    {
        // Assigning alone would construct the new App while the old one still lives; the reset
        // makes sure the old one is gone before the settings are read again.
        app.reset();
        app = std::make_unique<App>(options, nullptr, &frames);
    }

    // Only the glow depends on the look. The argument is the stored id, such as "ridge", not the
    // name in the picker, which is "Terrain" for that look.
    Groups appGroups(const QString& look) const
    {
        return {app->strandsParameters(), app->ridgeParameters(), app->linesParameters(), app->mirrorParameters(),
                app->ringParameters(), app->bloomFor(look)};
    }

    // Declared first, so it is set up before the other members and torn down after them.
    test::FreshWorld world;
    App::Options options;
    test::TestFrames frames; // what the frame loop reads
    test::FakePresenterFactory fakes; // the surfaces
    // Declared after frames and fakes, whose addresses it is given, so that it is destroyed before
    // them.
    std::unique_ptr<App> app;
    FakePresenter* bar = nullptr; // the surface; a notch panel in a fake-notch run
    VisualiserControls* hud = nullptr;
    VisualiserControls* settings = nullptr;
};

} // namespace

TEST_F(Tuning, BothPanelsStayInStepAndNothingEchoesBack)
{
    startRun();
    pickLook(*hud, "Strands");
    EXPECT_EQ(lookPicker(*settings)->currentText(), "Strands");
    EXPECT_TRUE(groupBox(*settings, "Strands")->isVisible());

    // The spies are attached after the look was picked, so the totals below count slider and spin
    // box changes only.
    GroupSpies fromHud(*hud);
    GroupSpies fromSettings(*settings);
    const qsizetype drawn = bar->presented.size();
    const RowCase& tilt = findRow("Strands", "Tilt");
    QTest::keyClick(rowSlider(*hud, tilt), Qt::Key_PageUp);

    ASSERT_EQ(fromHud.total(), 1);
    const double sent = fromHud.applied(Groups{}).strands.tiltDegrees;
    // Without a real change the comparisons below would also hold for an untouched default.
    EXPECT_NE(sent, RenderStyle::Strands().tiltDegrees);
    EXPECT_DOUBLE_EQ(app->strandsParameters().tiltDegrees, sent);
    EXPECT_DOUBLE_EQ(app->settingsStore().strands().tiltDegrees, sent);
    EXPECT_EQ(bar->presented.size(), drawn + 1) << "redrawn at once, not on the next tick";
    EXPECT_EQ(rowSlider(*settings, tilt)->value(), rowSlider(*hud, tilt)->value());
    EXPECT_EQ(rowValueLabel(*settings, tilt)->text(), rowValueLabel(*hud, tilt)->text());
    EXPECT_EQ(fromSettings.total(), 0) << "values pushed into the other panel do not come back";

    const RowCase& count = findRow("Strands", "Count");
    QTest::keyClick(rowSpinBox(*settings, count), Qt::Key_Up);
    // One step up from the default of 64.
    EXPECT_EQ(app->strandsParameters().count, 65);
    EXPECT_EQ(rowSpinBox(*hud, count)->value(), 65);
    // Still the one signal from the tilt: the new count reached this panel without being sent out
    // again.
    EXPECT_EQ(fromHud.total(), 1);
    EXPECT_EQ(fromSettings.total(), 1);

    expectShows(*hud, appGroups("strands"), "diagnostics panel");
    expectShows(*settings, appGroups("strands"), "settings panel");
}

TEST_F(Tuning, APickReplacesTheCommandLineLookEverywhere)
{
    options.viz = QStringLiteral("ridge");
    startRun();
    EXPECT_EQ(lookPicker(*hud)->currentText(), "Terrain");
    EXPECT_EQ(lookPicker(*settings)->currentText(), "Terrain");
    const qsizetype drawn = bar->presented.size();

    pickLook(*settings, "Ring");

    EXPECT_EQ(app->runOptions().viz, "ring");
    EXPECT_EQ(app->activeVizId(), "ring");
    EXPECT_EQ(app->settingsStore().vizStyle(), "ring");
    EXPECT_EQ(bar->presented.size(), drawn + 1);
    EXPECT_DOUBLE_EQ(bar->widthPt, 22.0) << "the surface draws the ring, which is square";
    // 22 pt at the fake surface's ratio of 2 gives 44 pixels each way.
    EXPECT_EQ(bar->presented.last().size(), QSize(44, 44));
    EXPECT_TRUE(app->bloomFor(app->activeVizId()).enabled) << "the ring's own glow";
    for (VisualiserControls* panel : {hud, settings}) {
        EXPECT_EQ(lookPicker(*panel)->currentText(), "Ring");
        EXPECT_TRUE(groupBox(*panel, "Ring")->isVisible());
        EXPECT_FALSE(groupBox(*panel, "Terrain")->isVisible());
        // The empty row name stands for the group's check box, which has no label of its own.
        EXPECT_TRUE(rowCheckBox(*panel, findRow("Glow", ""))->isChecked());
        EXPECT_EQ(rowValueLabel(*panel, findRow("Glow", "Threshold"))->text(), "0.14");
    }
}

TEST_F(Tuning, TheGlowIsKeptPerLook)
{
    // Saved before the run starts, so that Lines is the look whose glow the panels edit.
    QSettings().setValue("appearance/visualiser", "lines");
    startRun();
    const RowCase& intensity = findRow("Glow", "Intensity");
    QTest::keyClick(rowSlider(*settings, intensity), Qt::Key_End);

    EXPECT_DOUBLE_EQ(app->settingsStore().bloom("lines", {}).intensity, 4.0);
    // Each of the other looks must return the fallback, which shows that the change was stored
    // under "lines" alone.
    for (const char* other : {"bars", "ring", "mirror", "strands", "ridge"})
        EXPECT_EQ(app->settingsStore().bloom(other, sentinelBloom()), sentinelBloom()) << other;
    EXPECT_EQ(rowValueLabel(*hud, intensity)->text(), "4.00");

    pickLook(*settings, "Ring");
    for (VisualiserControls* panel : {hud, settings}) {
        EXPECT_TRUE(rowCheckBox(*panel, findRow("Glow", ""))->isChecked());
        EXPECT_EQ(rowValueLabel(*panel, findRow("Glow", "Threshold"))->text(), "0.14");
        EXPECT_EQ(rowValueLabel(*panel, intensity)->text(), "2.40") << "the ring's built-in glow";
    }
    // Coming back from the Ring must bring 4.00 again: showing the ring's 2.40 in the same row may
    // not overwrite what Lines had.
    pickLook(*hud, "Lines");
    for (VisualiserControls* panel : {hud, settings})
        EXPECT_EQ(rowValueLabel(*panel, intensity)->text(), "4.00");

    restart();
    EXPECT_DOUBLE_EQ(app->bloomFor("lines").intensity, 4.0);
    EXPECT_EQ(app->bloomFor("ring"), App::defaultBloomFor("ring"));
}

TEST_F(Tuning, ResetReturnsEveryGroupToItsDefaultsInBothPanelsOnScreenAndAfterARestart)
{
    QSettings store;
    store.setValue("appearance/visualiser", "ring");
    store.setValue("appearance/gradient", "ember");
    // Set only while the run starts. It is removed again before restart(), so the second App has
    // no strand count from the environment and must find the defaults by itself.
    qputenv("QUILVARON_STRANDS", "7");
    startRun();
    qunsetenv("QUILVARON_STRANDS");
    EXPECT_EQ(app->strandsParameters().count, 7);

    // The changes are spread over both panels, two looks and their separate glows, so a reset that
    // covered only the visible look or the clicked panel would fail below.
    QTest::keyClick(rowSpinBox(*hud, findRow("Ring", "Segments")), Qt::Key_Up);
    QTest::keyClick(rowSlider(*hud, findRow("Ring", "Reach")), Qt::Key_End);
    clickCheckBox(rowCheckBox(*hud, findRow("Glow", "")));
    pickLook(*settings, "Mirror");
    QTest::keyClick(rowSpinBox(*settings, findRow("Mirror", "Count")), Qt::Key_Up);
    QTest::keyClick(rowSlider(*settings, findRow("Glow", "Threshold")), Qt::Key_End);
    pickLook(*settings, "Ring");
    // Guards the test itself: if the key presses had changed nothing, the reset would have nothing
    // to undo and the checks would pass anyway.
    ASSERT_NE(app->ringParameters(), RenderStyle::Ring());
    ASSERT_NE(app->mirrorParameters(), RenderStyle::Mirror());

    const qsizetype drawn = bar->presented.size();
    QTest::mouseClick(resetButton(*settings), Qt::LeftButton);

    Groups defaults;
    // The other groups have one default each, but the glow's default depends on the look, so the
    // ring's is filled in here.
    defaults.bloom = App::defaultBloomFor("ring");
    EXPECT_TRUE(appGroups("ring") == defaults);
    for (const char* look : {"bars", "mirror", "lines", "ring", "strands", "ridge"})
        EXPECT_EQ(app->bloomFor(look), App::defaultBloomFor(look)) << look;
    EXPECT_EQ(bar->presented.size(), drawn + 1) << "redrawn with the defaults";
    expectShows(*hud, defaults, "diagnostics panel");
    expectShows(*settings, defaults, "settings panel");
    EXPECT_EQ(app->strandsParameters().count, 64) << "the environment's strand count is not restored";
    // The reset covers parameters only; the chosen look and gradient stay as they were saved.
    EXPECT_EQ(app->settingsStore().vizStyle(), "ring");
    EXPECT_EQ(app->settingsStore().gradientId(), "ember");
    EXPECT_EQ(lookPicker(*settings)->currentText(), "Ring");

    // A fresh App reads the store again, which shows that the reset reached the saved values and
    // not just the running ones.
    restart();
    EXPECT_TRUE(appGroups("ring") == defaults);
    for (const char* look : {"bars", "mirror", "lines", "ring", "strands", "ridge"})
        EXPECT_EQ(app->bloomFor(look), App::defaultBloomFor(look)) << look;
    EXPECT_EQ(app->settingsStore().vizStyle(), "ring");
    EXPECT_EQ(app->settingsStore().gradientId(), "ember");
}

TEST_F(Tuning, MagnifyingRedrawsAtTheNewRatioAndIsNotSaved)
{
    startRun();
    const QStringList keysBefore = QSettings().allKeys();
    const qsizetype drawn = bar->presented.size();

    typeInto(magnifyBox(*hud), "3");

    EXPECT_DOUBLE_EQ(app->runOptions().previewScale, 3.0);
    // More than one redraw is allowed here, unlike in the tests that expect exactly one; only the
    // size of the last picture matters.
    ASSERT_GT(bar->presented.size(), drawn);
    // The surface is 91 x 22 pt and the ratio is 2, so a magnification of 3 gives 546 x 132
    // pixels.
    EXPECT_EQ(bar->presented.last().size(), QSize(91 * 6, 22 * 6)) << "the presenter's ratio times three";
    EXPECT_EQ(QSettings().allKeys(), keysBefore) << "the magnification is never saved";
    EXPECT_EQ(magnifyBox(*settings), nullptr) << "the settings window has no magnification";
}

// The windowed surface draws at twice the scale, shown in the diagnostics
// window's preview.
TEST_F(Tuning, MagnifyingTheWindowedSurfaceRedrawsItAtTheNewScale)
{
    // Set up by hand instead of through startRun(), because this run must use the real windowed
    // surface and not a fake one.
    options.windowed = true;
    app = std::make_unique<App>(options, nullptr, &frames);
    frames.publish(0.5f, 1.0f);
    ASSERT_TRUE(app->start());
    ASSERT_NE(diagnosticsWindow(), nullptr);
    const MagnifiedPreview* preview = diagnosticsWindow()->previewArea();
    // The preview enlarges the picture by a factor chosen from its width, so the drawn size has to
    // be multiplied by the same factor before comparing.
    const auto shows = [preview](const QSize& size) {
        return preview->shownSize() == size * DebugHud::magnification(size.width());
    };
    ASSERT_EVENTUALLY(shows(QSize(91 * 2, 22 * 2)), 10000); // the first frame, on the surface's timer

    typeInto(magnifyBox(*diagnosticsWindow()->controls()), "3");
    // Checked without waiting, so a redraw that came only with the next timer tick could fail
    // here.
    EXPECT_TRUE(shows(QSize(91 * 6, 22 * 6))) << "redrawn at once at the 2 x scale times three";
}

TEST_F(Tuning, ASecondSettingsBringsTheSameWindowBackWithTheLatestValues)
{
    startRun();
    QWidget* window = settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "quilvaron settings");
    EXPECT_EQ(window->layout()->contentsMargins(), QMargins(18, 18, 18, 18));
    EXPECT_EQ(settingsWindowsOpen(), 1);

    // Closing must only hide the window. The next changes are made in the other panel meanwhile,
    // and the hidden one has to take them in as well.
    window->close();
    EXPECT_FALSE(window->isVisible());
    clickCheckBox(rowCheckBox(*hud, findRow("Glow", "")));
    QTest::keyClick(rowSlider(*hud, findRow("Glow", "Knee")), Qt::Key_Home);

    app->showSettings();
    // The same pointers as before prove that the window and its panel were reused, not rebuilt
    // with the right values.
    EXPECT_EQ(settingsWindow(), window);
    EXPECT_EQ(settingsPanel(), settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(settingsWindowsOpen(), 1);
    EXPECT_TRUE(rowCheckBox(*settings, findRow("Glow", ""))->isChecked());
    EXPECT_EQ(rowValueLabel(*settings, findRow("Glow", "Knee"))->text(), "0.00");
}

TEST_F(Tuning, AChangeWakesAStoppedClockAndShowsTheNotchTab)
{
    for (const bool panelRun : {false, true}) {
        SCOPED_TRACE(panelRun ? "notch panel" : "status item");
        // Ends the first run before the second begins, so that two Apps never share the fakes; on
        // the first pass there is nothing to end.
        app.reset();
        options.fakeNotch = panelRun;
        startRun(false);
        // The test plays the clock by emitting frameDue itself. Five frames with no level and no
        // presence are enough for the loop to stop the surface's clock.
        for (int i = 0; i < 5; ++i) {
            frames.publish(0.0f);
            Q_EMIT bar->frameDue();
        }
        ASSERT_FALSE(bar->running);
        const qsizetype drawn = bar->presented.size();
        // Drops the calls made during start-up and silence, so that what is found later was caused
        // by the key press.
        bar->tabCalls.clear();

        QTest::keyClick(rowSlider(*hud, findRow("Glow", "Radius")), Qt::Key_Right);

        EXPECT_TRUE(bar->running);
        EXPECT_EQ(bar->presented.size(), drawn + 1) << "the current frame is drawn again at once";
        if (panelRun) {
            ASSERT_FALSE(bar->tabCalls.isEmpty());
            EXPECT_TRUE(bar->tabCalls.last());
        }
        EXPECT_EQ(settingsPanel(), nullptr) << "no settings window was opened";
    }
}

TEST_F(Tuning, TheDiagnosticsWindowOfAHudRunIsLoadedAndConnected)
{
    QSettings().setValue("appearance/visualiser", "mirror");
    options.hud = true;
    options.fakeAudio = true;
    app = std::make_unique<App>(options, nullptr, &frames);
    ASSERT_TRUE(app->start());
    ASSERT_NE(diagnosticsWindow(), nullptr);
    VisualiserControls* panel = diagnosticsWindow()->controls();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(lookPicker(*panel)->currentText(), "Mirror");
    EXPECT_EQ(magnifyBox(*panel)->value(), 1);
    EXPECT_EQ(resetButton(*panel), nullptr);

    // End moves the slider to its maximum of 0.8; finding that in the store shows that the panel
    // is connected and not merely filled in.
    QTest::keyClick(rowSlider(*panel, findRow("Mirror", "Stiffness")), Qt::Key_End);
    EXPECT_DOUBLE_EQ(app->settingsStore().mirror().stiffness, 0.8);
}

// Every painter look that is built follows its group live: once its picture
// has settled on a steady frame, one slider of its group changes what is drawn.
TEST_F(Tuning, EachBuiltLookRedrawsWithItsTunedParameters)
{
    startRun();
    const struct {
        const char* look;
        const char* group;
        const char* row;
        Qt::Key key;
    } cases[] = {
        {"Lines", "Lines", "Width pt", Qt::Key_End},
        {"Mirror", "Mirror", "Width pt", Qt::Key_End},
        {"Ring", "Ring", "Base radius", Qt::Key_Home},
        {"Terrain", "Terrain", "Amplitude", Qt::Key_Home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        pickLook(*hud, c.look);
        // The same level is repeated for 200 frames so that movement left from the previous look
        // or level dies out.
        for (int i = 0; i < 200; ++i) {
            frames.publish(0.6f, 1.0f);
            Q_EMIT bar->frameDue();
        }
        const QImage settled = bar->presented.last();
        frames.publish(0.6f, 1.0f);
        Q_EMIT bar->frameDue();
        // One more equal frame must change nothing; otherwise a difference after the key press
        // could come from movement and not from the parameter.
        ASSERT_EQ(bar->presented.last(), settled) << "the picture has settled";

        QTest::keyClick(rowSlider(*settings, findRow(c.group, c.row)), c.key);
        // No frameDue is emitted after the key press, so the new picture can only come from the
        // change itself.
        EXPECT_NE(bar->presented.last(), settled) << c.row;
    }
}
