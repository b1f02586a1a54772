// The controller's side of the tuning panels, worked through the panels of the
// diagnostics window and the settings window as a user would.
#include "App.h"
#include "AppTestAccess.h"
#include "TestFrames.h"
#include "TopLevelWindows.h"
#include "DebugHud.h"
#include "FakePresenter.h"
#include "PanelDriver.h"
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

RenderStyle::Bloom sentinelBloom()
{
    RenderStyle::Bloom bloom;
    bloom.threshold = 0.77;
    bloom.rayDecay = 0.71;
    return bloom;
}

int settingsWindowsOpen()
{
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        count += widget->windowTitle() == QLatin1String("quilvaron settings") ? 1 : 0;
    return count;
}

class Tuning : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override
    {
        access.reset();
        app.reset();
        QSettings().clear();
    }

    // A run with a menu-bar surface, the diagnostics window and, unless told
    // otherwise, the settings window.
    void startRun(bool withSettings = true)
    {
        app = std::make_unique<App>(options, nullptr, &frames);
        access = std::make_unique<AppTestAccess>(*app);
        frames.publish(0.5f, 1.0f);
        bar = access->add(false);
        ASSERT_NE(bar, nullptr);
        access->openDiagnosticsWindow();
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

    void restart()
    {
        access.reset();
        app.reset();
        app = std::make_unique<App>(options, nullptr, &frames);
    }

    Groups appGroups(const QString& look) const
    {
        return {app->strandsParameters(), app->ridgeParameters(), app->linesParameters(), app->mirrorParameters(),
                app->ringParameters(), app->bloomFor(look)};
    }

    Groups styleGroups() const
    {
        const RenderStyle& style = access->surface().style;
        return {style.strands, style.ridge, style.lines, style.mirror, style.ring, style.bloom};
    }

    App::Options options;
    test::TestFrames frames; // what the frame loop reads
    std::unique_ptr<App> app;
    std::unique_ptr<AppTestAccess> access;
    FakePresenter* bar = nullptr;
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

    GroupSpies fromHud(*hud);
    GroupSpies fromSettings(*settings);
    const qsizetype drawn = bar->presented.size();
    const RowCase& tilt = findRow("Strands", "Tilt");
    QTest::keyClick(rowSlider(*hud, tilt), Qt::Key_PageUp);

    ASSERT_EQ(fromHud.total(), 1);
    const double sent = fromHud.applied(Groups{}).strands.tiltDegrees;
    EXPECT_NE(sent, RenderStyle::Strands().tiltDegrees);
    EXPECT_DOUBLE_EQ(app->strandsParameters().tiltDegrees, sent);
    EXPECT_DOUBLE_EQ(app->settingsStore().strands().tiltDegrees, sent);
    EXPECT_DOUBLE_EQ(access->surface().style.strands.tiltDegrees, sent);
    EXPECT_EQ(bar->presented.size(), drawn + 1) << "redrawn at once, not on the next tick";
    EXPECT_EQ(rowSlider(*settings, tilt)->value(), rowSlider(*hud, tilt)->value());
    EXPECT_EQ(rowValueLabel(*settings, tilt)->text(), rowValueLabel(*hud, tilt)->text());
    EXPECT_EQ(fromSettings.total(), 0) << "values pushed into the other panel do not come back";

    const RowCase& count = findRow("Strands", "Count");
    QTest::keyClick(rowSpinBox(*settings, count), Qt::Key_Up);
    EXPECT_EQ(app->strandsParameters().count, 65);
    EXPECT_EQ(rowSpinBox(*hud, count)->value(), 65);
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
    const Visualiser* before = access->surface().visualiser.get();
    const qsizetype drawn = bar->presented.size();

    pickLook(*settings, "Ring");

    EXPECT_EQ(app->runOptions().viz, "ring");
    EXPECT_EQ(app->activeVizId(), "ring");
    EXPECT_EQ(app->settingsStore().vizStyle(), "ring");
    EXPECT_NE(access->surface().visualiser.get(), before) << "every surface gets a visualiser for the look";
    EXPECT_EQ(bar->presented.size(), drawn + 1);
    EXPECT_DOUBLE_EQ(bar->widthPt, 22.0) << "the ring look is square";
    EXPECT_TRUE(access->surface().style.bloom.enabled) << "drawn with the ring's own glow";
    for (VisualiserControls* panel : {hud, settings}) {
        EXPECT_EQ(lookPicker(*panel)->currentText(), "Ring");
        EXPECT_TRUE(groupBox(*panel, "Ring")->isVisible());
        EXPECT_FALSE(groupBox(*panel, "Terrain")->isVisible());
        EXPECT_TRUE(rowCheckBox(*panel, findRow("Glow", ""))->isChecked());
        EXPECT_EQ(rowValueLabel(*panel, findRow("Glow", "Threshold"))->text(), "0.14");
    }
}

TEST_F(Tuning, TheGlowIsKeptPerLook)
{
    QSettings().setValue("appearance/visualiser", "lines");
    startRun();
    const RowCase& intensity = findRow("Glow", "Intensity");
    QTest::keyClick(rowSlider(*settings, intensity), Qt::Key_End);

    EXPECT_DOUBLE_EQ(app->settingsStore().bloom("lines", {}).intensity, 4.0);
    for (const char* other : {"bars", "ring", "mirror", "strands", "ridge"})
        EXPECT_EQ(app->settingsStore().bloom(other, sentinelBloom()), sentinelBloom()) << other;
    EXPECT_EQ(rowValueLabel(*hud, intensity)->text(), "4.00");

    pickLook(*settings, "Ring");
    for (VisualiserControls* panel : {hud, settings}) {
        EXPECT_TRUE(rowCheckBox(*panel, findRow("Glow", ""))->isChecked());
        EXPECT_EQ(rowValueLabel(*panel, findRow("Glow", "Threshold"))->text(), "0.14");
        EXPECT_EQ(rowValueLabel(*panel, intensity)->text(), "2.40") << "the ring's built-in glow";
    }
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
    qputenv("QUILVARON_STRANDS", "7");
    startRun();
    qunsetenv("QUILVARON_STRANDS");
    EXPECT_EQ(app->strandsParameters().count, 7);

    QTest::keyClick(rowSpinBox(*hud, findRow("Ring", "Segments")), Qt::Key_Up);
    QTest::keyClick(rowSlider(*hud, findRow("Ring", "Reach")), Qt::Key_End);
    clickCheckBox(rowCheckBox(*hud, findRow("Glow", "")));
    pickLook(*settings, "Mirror");
    QTest::keyClick(rowSpinBox(*settings, findRow("Mirror", "Count")), Qt::Key_Up);
    QTest::keyClick(rowSlider(*settings, findRow("Glow", "Threshold")), Qt::Key_End);
    pickLook(*settings, "Ring");
    ASSERT_NE(app->ringParameters(), RenderStyle::Ring());
    ASSERT_NE(app->mirrorParameters(), RenderStyle::Mirror());

    const qsizetype drawn = bar->presented.size();
    QTest::mouseClick(resetButton(*settings), Qt::LeftButton);

    Groups defaults;
    defaults.bloom = App::defaultBloomFor("ring");
    EXPECT_TRUE(appGroups("ring") == defaults);
    EXPECT_TRUE(access->bloomByLook().isEmpty());
    EXPECT_TRUE(styleGroups() == defaults) << "the surface draws with the defaults";
    EXPECT_EQ(bar->presented.size(), drawn + 1);
    expectShows(*hud, defaults, "diagnostics panel");
    expectShows(*settings, defaults, "settings panel");
    EXPECT_EQ(app->strandsParameters().count, 64) << "the environment's strand count is not restored";
    EXPECT_EQ(app->settingsStore().vizStyle(), "ring");
    EXPECT_EQ(app->settingsStore().gradientId(), "ember");
    EXPECT_EQ(lookPicker(*settings)->currentText(), "Ring");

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
    access->startWindowedSurface();
    const QStringList keysBefore = QSettings().allKeys();
    const qsizetype drawn = bar->presented.size();

    typeInto(magnifyBox(*hud), "3");

    EXPECT_DOUBLE_EQ(app->runOptions().previewScale, 3.0);
    EXPECT_DOUBLE_EQ(access->surface(0).devicePixelRatio, 6.0) << "the presenter's ratio times three";
    EXPECT_DOUBLE_EQ(access->surface(1).devicePixelRatio, 6.0) << "the windowed surface's 2 x scale";
    ASSERT_GT(bar->presented.size(), drawn);
    EXPECT_EQ(bar->presented.last().size(), QSize(91 * 6, 22 * 6));
    EXPECT_EQ(access->surface(1).images[0].size(), QSize(91 * 6, 22 * 6));
    EXPECT_EQ(QSettings().allKeys(), keysBefore) << "the magnification is never saved";
    EXPECT_EQ(magnifyBox(*settings), nullptr) << "the settings window has no magnification";
}

TEST_F(Tuning, ASecondSettingsBringsTheSameWindowBackWithTheLatestValues)
{
    startRun();
    QWidget* window = settingsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "quilvaron settings");
    EXPECT_EQ(window->layout()->contentsMargins(), QMargins(18, 18, 18, 18));
    EXPECT_EQ(settingsWindowsOpen(), 1);

    window->close();
    EXPECT_FALSE(window->isVisible());
    clickCheckBox(rowCheckBox(*hud, findRow("Glow", "")));
    QTest::keyClick(rowSlider(*hud, findRow("Glow", "Knee")), Qt::Key_Home);

    app->showSettings();
    EXPECT_EQ(settingsWindow(), window);
    EXPECT_EQ(settingsPanel(), settings);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_EQ(settingsWindowsOpen(), 1);
    EXPECT_TRUE(rowCheckBox(*settings, findRow("Glow", ""))->isChecked());
    EXPECT_EQ(rowValueLabel(*settings, findRow("Glow", "Knee"))->text(), "0.00");
}

TEST_F(Tuning, AChangeWakesStoppedClocksAndShowsTheNotchTab)
{
    startRun(false);
    FakePresenter* notch = access->add(true);
    ASSERT_NE(notch, nullptr);
    for (int i = 0; i < 5; ++i) {
        frames.publish(0.0f);
        access->frameDue(0);
        access->frameDue(1);
    }
    ASSERT_FALSE(bar->running);
    ASSERT_FALSE(notch->running);
    const qsizetype drawn = bar->presented.size();
    notch->tabCalls.clear();

    QTest::keyClick(rowSlider(*hud, findRow("Glow", "Radius")), Qt::Key_Right);

    EXPECT_TRUE(bar->running);
    EXPECT_TRUE(notch->running);
    EXPECT_EQ(bar->presented.size(), drawn + 1) << "the current frame is drawn again at once";
    ASSERT_FALSE(notch->tabCalls.isEmpty());
    EXPECT_TRUE(notch->tabCalls.last());
    EXPECT_EQ(settingsPanel(), nullptr) << "no settings window was opened";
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
        for (int i = 0; i < 200; ++i) {
            frames.publish(0.6f, 1.0f);
            access->frameDue();
        }
        const QImage settled = bar->presented.last();
        frames.publish(0.6f, 1.0f);
        access->frameDue();
        ASSERT_EQ(bar->presented.last(), settled) << "the picture has settled";

        QTest::keyClick(rowSlider(*settings, findRow(c.group, c.row)), c.key);
        EXPECT_NE(bar->presented.last(), settled) << c.row;
    }
}
