/*
 * Draws strands into images through the real graphics backends and judges the pixels that come
 * back. Each target starts filled with a sentinel, so a count of surviving sentinels tells a
 * complete redraw from an untouched image. The fixture fixes the time, levels and presence, and
 * each test changes only what it examines. One test stands outside the fixture because it has to
 * switch backend itself and compare the two results.
 */
#include "FrameState.h"
#include "Eventually.h"
#include "GpuContext.h"
#include "GpuTestSupport.h"
#include "ImageProbe.h"
#include "LogCapture.h"
#include "Palette.h"
#include "RenderStyle.h"
#include "StrandRenderer.h"

#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

constexpr double heightPt = 22.0;
constexpr double dpr = 2.0;

class StrandRendererTest : public OnEachBackend {
protected:
    void SetUp() override
    {
        OnEachBackend::SetUp();
        // A skip raised in the base class only returns from that function, so without this check
        // the setup would carry on.
        if (IsSkipped())
            return;
        Palette::applyTo(style, Palette::defaultId(), Qt::black);
        frame.presence = 1.0f;
        for (int i = 0; i < frame.bandCount; ++i)
            frame.levels[i] = 0.6f;
        // A fixed time keeps the wall clock from altering the picture between draws.
        renderer.setAnimationTime(1.0);
    }

    // The default size is 91 by 22 points at two pixels per point. Other sizes change only the
    // image, while the height and pixel ratio passed to the renderer stay the same.
    QImage draw(QSize size = {182, 44})
    {
        QImage image = sentinelImage(size);
        renderer.render(frame, style, heightPt, dpr, image);
        return image;
    }

    // The strongest alpha in a band of columns.
    static int peakAlpha(const QImage& image, int fromColumn, int toColumn)
    {
        int peak = 0;
        for (int x = fromColumn; x < toColumn; ++x)
            for (int y = 0; y < image.height(); ++y)
                peak = std::max(peak, alphaAt(image, x, y));
        return peak;
    }

    StrandRenderer renderer;
    RenderStyle style;
    FrameState frame;
};

} // namespace

QUILVARON_ON_EACH_BACKEND(StrandRendererTest);

TEST_P(StrandRendererTest, TheStrandsAreLitInTheMiddleAndDarkAtTheirPinchedEnds)
{
    const QImage image = draw();
    ASSERT_FALSE(renderer.hasFailed());
    EXPECT_EQ(sentinelPixels(image), 0) << "every pixel is replaced";
    EXPECT_GT(peakAlpha(image, 80, 102), 200) << "the bundle is bright in the middle";
    // The strands span 0.95 of the width and taper to nothing at both ends.
    EXPECT_EQ(peakAlpha(image, 0, 4), 0);
    EXPECT_EQ(peakAlpha(image, 178, 182), 0);
    // With 0.95 of 182 columns covered, about 4.5 stay empty on each side. Columns 4 to 8
    // therefore hold the first faint part of the taper.
    EXPECT_LT(peakAlpha(image, 4, 9), peakAlpha(image, 80, 102) / 4);
    EXPECT_LT(peakAlpha(image, 173, 178), peakAlpha(image, 80, 102) / 4);
}

TEST_P(StrandRendererTest, AFrozenTimeGivesTheSameImageAndTheClockMovesIt)
{
    renderer.setAnimationTime(2.0);
    const QImage first = draw();
    const QImage second = draw();
    EXPECT_EQ(first, second);

    // A negative time hands the animation back to the running clock. Redrawing until the picture
    // differs avoids relying on how far the clock moves between two frames.
    renderer.setAnimationTime(-1.0);
    const QImage running = draw();
    QImage later;
    ASSERT_EVENTUALLY((later = draw()) != running, 5000);
}

TEST_P(StrandRendererTest, PresenceScalesTheOpacityFromTheIdleOpacity)
{
    style.strands.count = 1; // one strand: no overlaps adding up
    frame.presence = 1.0f;
    const int lit = peakAlpha(draw(), 60, 122);
    frame.presence = 0.0f;
    const int idle = peakAlpha(draw(), 60, 122);
    // The ratio needs a bright reference: at low alpha, 8-bit steps alone could exceed the 0.03
    // tolerance, and zero would make the division meaningless.
    ASSERT_GT(lit, 100);
    EXPECT_NEAR(double(idle) / lit, style.idleOpacity, 0.03);
}

TEST_P(StrandRendererTest, ResizingRebuildsTheTargetsAndStillReplacesEveryPixel)
{
    EXPECT_EQ(sentinelPixels(draw({182, 44})), 0);
    const QImage wide = draw({714, 108});
    EXPECT_EQ(sentinelPixels(wide), 0);
    EXPECT_GT(peakAlpha(wide, 340, 374), 200);
    EXPECT_EQ(sentinelPixels(draw({60, 20})), 0);
}

TEST_P(StrandRendererTest, TheSteadyStateCreatesNoGpuResources)
{
    // The first draw builds the resources, so the count is taken only after it. The changing
    // levels below must then reuse what exists.
    draw();
    const long long made = GpuContext::resourcesCreated();
    for (int i = 0; i < 5; ++i) {
        frame.levels[i] = 0.1f * i;
        draw();
    }
    EXPECT_EQ(GpuContext::resourcesCreated(), made);

    // A point count that clamps to the one built rebuilds nothing either.
    style.strands.points = 10000;
    draw();
    const long long clamped = GpuContext::resourcesCreated();
    EXPECT_EQ(clamped, made + 1) << "one new vertex buffer";
    // Both 10000 and 5000 points clamp to 4096, so a rebuild decision based on the requested
    // number would fail here.
    style.strands.points = 5000;
    draw();
    EXPECT_EQ(GpuContext::resourcesCreated(), clamped);
}

TEST_P(StrandRendererTest, ExtremeCountsStillDraw)
{
    const struct {
        int count;
        int points;
    } cases[] = {{0, 1}, {-4, 200}, {5000, 2}, {1, 10000}};
    for (const auto& c : cases) {
        style.strands.count = c.count;
        style.strands.points = c.points;
        const QImage image = draw();
        EXPECT_FALSE(renderer.hasFailed()) << c.count << " " << c.points;
        EXPECT_EQ(sentinelPixels(image), 0) << c.count << " " << c.points;
    }
}

TEST(StrandRendererBackends, BothDrawTheSamePicture)
{
    QUILVARON_REQUIRE_GPU();
    RenderStyle style;
    Palette::applyTo(style, Palette::defaultId(), Qt::black);
    FrameState frame;
    frame.presence = 1.0f;
    for (int i = 0; i < frame.bandCount; ++i)
        frame.levels[i] = 0.6f;
    const auto drawWith = [&](const char* backend) {
        // The choice is declared before the renderer, so it outlives it: locals are destroyed in
        // reverse order, and the renderer goes first.
        const BackendChoice choice(backend);
        StrandRenderer own;
        own.setAnimationTime(1.5);
        QImage image = sentinelImage({182, 44});
        own.render(frame, style, heightPt, dpr, image);
        return own.hasFailed() ? QImage() : image;
    };
    // Nothing else may hold the device, or it would not be made anew.
    const QImage vulkan = drawWith("vulkan");
    const QImage opengl = drawWith("opengl");
    // A null image stands for a renderer that failed, so a machine with only one backend skips the
    // test.
    if (vulkan.isNull() || opengl.isNull())
        GTEST_SKIP() << "needs both a Vulkan and an OpenGL device; this machine has "
                     << (vulkan.isNull() ? "no Vulkan" : "no OpenGL");

    // Two rasterisers differ at the edges of thin ribbons, not in the picture:
    // compare the alpha centres of every column.
    // A flipped picture would move them by several rows almost everywhere.
    int compared = 0;
    double total = 0.0;
    for (int x = 10; x < 172; ++x) {
        const double a = alphaCentreY(vulkan, x);
        const double b = alphaCentreY(opengl, x);
        // A negative centre marks a column with nothing to measure. The later count requires more
        // than 150 of the 162 columns, so blank pictures cannot pass.
        if (a < 0 || b < 0)
            continue;
        ++compared;
        total += std::abs(a - b);
        EXPECT_NEAR(a, b, 3.0) << "column " << x;
    }
    ASSERT_GT(compared, 150);
    // Single columns may differ by up to three rows, but the mean limit rejects a small shift
    // across the whole picture.
    EXPECT_LT(total / compared, 0.5);
}

TEST_P(StrandRendererTest, AMissingShaderPackIsReportedOnceAndLeavesTheTargetAlone)
{
    const LogCapture log;
    {
        const ShaderPacksRemoved removed;
        // All 182 * 44 pixels must still be sentinels, so a failed draw does not even clear the
        // target.
        EXPECT_EQ(sentinelPixels(draw()), 182 * 44);
    }
    // Back in the resources, but the renderer has switched itself off.
    EXPECT_TRUE(renderer.hasFailed());
    EXPECT_EQ(sentinelPixels(draw()), 182 * 44);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: strand shaders missing; falling back")), 1);

    StrandRenderer fresh;
    QImage image = sentinelImage({182, 44});
    fresh.render(frame, style, heightPt, dpr, image);
    EXPECT_EQ(sentinelPixels(image), 0) << "a new renderer starts afresh";
}

TEST_P(StrandRendererTest, ANullOrEmptyTargetIsLeftAloneWithoutFailing)
{
    QImage none;
    renderer.render(frame, style, heightPt, dpr, none);
    EXPECT_TRUE(none.isNull());
    EXPECT_FALSE(renderer.hasFailed());
    // A normal draw afterwards shows that the refused target did not switch the renderer off.
    EXPECT_EQ(sentinelPixels(draw()), 0);
}
