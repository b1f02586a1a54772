// The GPU side of the frame loop: the strands look where a device exists,
// the bars where none does or once it fails, and the active look's bloom.
#include "App.h"
#include "BarRenderer.h"
#include "FakePresenterFactory.h"
#include "FreshWorld.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "StrandRenderer.h"
#include "SurfaceStyle.h"
#include "TestFrames.h"

#include <QGuiApplication>
#include <QPalette>
#include <QSettings>
#include <gtest/gtest.h>

using namespace quilvaron;

namespace {

// Checks which renderer a look gets and which bloom it is drawn with, by asking App directly or by
// comparing the first image a status item shows. Each call of firstFrame runs a new App from the
// current options and saved settings, so a test changes one of these between two calls and
// compares the pictures. Tests that need a device say so first, while the one for choosing a
// renderer covers both cases. Warnings are counted exactly, so the log capture has to exist before
// the code it listens to.
const QString noGpuWarning = QStringLiteral("quilvaron: no GPU available for the strands look, using bars");

class GpuLook : public ::testing::Test {
protected:
    // Pixels with any light in them.
    static int litPixels(const QImage& image)
    {
        // A pixel counts once however faint it is, so the number measures the area reached by
        // light and not its strength.
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return lit;
    }

    // The first frame the status item presents in a run with the run's options.
    QImage firstFrame()
    {
        test::FakePresenterFactory fakes;
        App app(options, nullptr, &frames, &fakes);
        // Both the frame and its index start over, so two calls draw the same input and a
        // difference comes from options or settings. A run that presents nothing gives a null
        // image, which callers have to rule out.
        frames.frame = FrameState();
        frames.publish(0.4f, 1.0f);
        if (!app.start() || !fakes.bar() || fakes.bar()->presented.isEmpty())
            return {};
        return fakes.bar()->presented.front().copy();
    }

    static void saveBloom(const QString& look, bool enabled)
    {
        // Starting from the look's own defaults leaves the switch as the one value that changes.
        RenderStyle::Bloom bloom = App::defaultBloomFor(look);
        bloom.enabled = enabled;
        // Written through a separate Settings object, so it must happen before the App that is to
        // use it is made.
        Settings(nullptr, QStringLiteral("quilvaron")).setBloom(look, bloom);
    }

    test::FreshWorld world;
    App::Options options;
    test::TestFrames frames; // what the frame loop reads
};

} // namespace

TEST_F(GpuLook, StrandsAreDrawnOnTheGpuWhereThereIsOneElseAsBarsWithAWarningEachTime)
{
    const test::LogCapture log;
    const std::unique_ptr<Visualiser> first = App::makeVisualiser(QStringLiteral("strands"));
    const std::unique_ptr<Visualiser> second = App::makeVisualiser(QStringLiteral("strands"));
    if (StrandRenderer::isAvailable()) {
        EXPECT_NE(dynamic_cast<StrandRenderer*>(first.get()), nullptr);
        EXPECT_NE(dynamic_cast<StrandRenderer*>(second.get()), nullptr);
        EXPECT_EQ(log.count(QtWarningMsg, noGpuWarning), 0);
    } else {
        EXPECT_NE(dynamic_cast<BarRenderer*>(first.get()), nullptr);
        EXPECT_NE(dynamic_cast<BarRenderer*>(second.get()), nullptr);
        // Two visualisers were made, so the warning is not held back after the first.
        EXPECT_EQ(log.count(QtWarningMsg, noGpuWarning), 2) << "once per visualiser made";
    }
    // Only "strands" itself asks for the GPU.
    EXPECT_NE(dynamic_cast<BarRenderer*>(App::makeVisualiser(QStringLiteral("Strands")).get()), nullptr);
}

TEST_F(GpuLook, TheActiveLooksBloomIsTheOneInUse)
{
    options.viz = QStringLiteral("ring");
    {
        App app(options, nullptr, &frames);
        EXPECT_TRUE(app.bloomFor(app.activeVizId()).enabled) << "on by default for ring";
    }
    options.viz = QStringLiteral("bars");
    App app(options, nullptr, &frames);
    EXPECT_FALSE(app.bloomFor(app.activeVizId()).enabled) << "off by default for bars";
}

// What the surface draws shows which bloom it uses: the same picture with
// the bloom switched off draws differently where it was on.
TEST_F(GpuLook, EachSurfaceDrawsWithTheActiveLooksBloom)
{
    QUILVARON_REQUIRE_GPU();
    const struct {
        const char* look;
        bool glowsByDefault;
    } cases[] = {{"ring", true}, {"bars", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.look);
        // Removes the bloom saved by the case before, so that the first picture really uses the
        // default.
        QSettings().clear();
        options.viz = QString::fromLatin1(c.look);
        const QImage byDefault = firstFrame();
        saveBloom(options.viz, false);
        const QImage withoutBloom = firstFrame();
        // Two null images compare equal, which would let the bars case pass without drawing
        // anything.
        ASSERT_FALSE(byDefault.isNull());
        // Switching off a bloom that was off already changes nothing, so bars must give two
        // identical pictures and ring two different ones.
        EXPECT_EQ(byDefault != withoutBloom, c.glowsByDefault);
    }
}

TEST_F(GpuLook, TheBloomGlowsAroundWhatTheLookDrew)
{
    QUILVARON_REQUIRE_GPU();
    // No look is set and nothing is saved, so this draws bars with their default, which is no
    // bloom.
    const QImage plain = firstFrame();

    saveBloom(QStringLiteral("bars"), true);
    const QImage glowing = firstFrame();

    ASSERT_EQ(glowing.size(), plain.size());
    EXPECT_EQ(glowing.format(), QImage::Format_ARGB32_Premultiplied);
    // Makes sure the bars were drawn at all: over an empty picture any light would pass the
    // comparison that follows.
    EXPECT_GT(litPixels(plain), 100);
    EXPECT_GT(litPixels(glowing), litPixels(plain) + 100) << "light reaches pixels the bars left dark";
}

TEST_F(GpuLook, AStrandsLookThatFailsGivesWayToBarsForThatSurface)
{
    QUILVARON_REQUIRE_GPU();
    options.viz = QStringLiteral("strands");
    const test::LogCapture log;
    // Has to be in place before the run starts, and stays until the test ends.
    const test::ShaderPacksRemoved removed;

    const QImage first = firstFrame();
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: strand shaders missing; falling back")), 1);
    // A device exists here, yet the same warning appears, because the failed renderer is replaced
    // through the fallback for a missing one.
    EXPECT_EQ(log.count(QtWarningMsg, noGpuWarning), 1);

    // The frame that found the failure already shows the bars, drawn in the
    // surface's style for the strands look.
    LookTuning tuning;
    // The bars stand in within the style of the look that was asked for, so the bloom comes from
    // strands and not from bars.
    tuning.bloom = App::defaultBloomFor(QStringLiteral("strands"));
    const RenderStyle style =
        surfaceStyle(tuning, {}, Settings(nullptr, QStringLiteral("quilvaron")).gradientId(),
                     QGuiApplication::palette().color(QPalette::Current, QPalette::WindowText));
    BarRenderer bars;
    QImage expected(first.size(), QImage::Format_ARGB32_Premultiplied);
    // Drawn from the frame the run published, 22 pt high at two pixels to the point, as the status
    // item has it.
    bars.render(frames.frame, style, 22.0, 2.0, expected);
    EXPECT_EQ(first, expected);
}

TEST_F(GpuLook, AFailedStrandsLookIsReplacedOnceAndTheSurfaceDrawsOn)
{
    QUILVARON_REQUIRE_GPU();
    options.viz = QStringLiteral("strands");
    const test::LogCapture log;
    const test::ShaderPacksRemoved removed;

    test::FakePresenterFactory fakes;
    App app(options, nullptr, &frames, &fakes);
    frames.publish(0.4f, 1.0f);
    ASSERT_TRUE(app.start());
    test::FakePresenter* surface = fakes.bar();
    ASSERT_NE(surface, nullptr);
    // The failure costs no frame: the first one is presented although its renderer had to be
    // replaced.
    ASSERT_EQ(surface->presented.size(), 1);
    // A second frame shows that the replacement is kept. Trying strands again for it would log the
    // warning a second time.
    frames.publish(0.5f, 1.0f);
    Q_EMIT surface->frameDue();
    EXPECT_EQ(surface->presented.size(), 2);
    EXPECT_EQ(log.count(QtWarningMsg, noGpuWarning), 1) << "said once";
}
