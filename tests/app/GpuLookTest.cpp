// The GPU side of the frame loop: the strands look where a device exists,
// the bars where none does or once it fails, and the active look's bloom.
#include "App.h"
#include "AppTestAccess.h"
#include "TestFrames.h"
#include "BarRenderer.h"
#include "FakePresenter.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "StrandRenderer.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace quilvaron;

namespace {

const QString noGpuWarning = QStringLiteral("quilvaron: no GPU available for the strands look, using bars");

class GpuLook : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }

    // Pixels with any light in them.
    static int litPixels(const QImage& image)
    {
        int lit = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                lit += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        return lit;
    }

    // The first frame the surface presents for the run's options.
    QImage firstFrame()
    {
        App app(options, nullptr, &frames);
        AppTestAccess access(app);
        frames.publish(0.4f, 1.0f);
        test::FakePresenter* bar = access.add(false);
        return bar && !bar->presented.isEmpty() ? bar->presented.front() : QImage();
    }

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
        EXPECT_EQ(log.count(QtWarningMsg, noGpuWarning), 2) << "once per visualiser made";
    }
    // Only "strands" itself asks for the GPU.
    EXPECT_NE(dynamic_cast<BarRenderer*>(App::makeVisualiser(QStringLiteral("Strands")).get()), nullptr);
}

TEST_F(GpuLook, EachSurfaceDrawsWithTheActiveLooksBloom)
{
    options.viz = QStringLiteral("ring");
    {
        App app(options, nullptr, &frames);
        AppTestAccess access(app);
        access.add(false);
        EXPECT_TRUE(access.surface().style.bloom.enabled) << "on by default for ring";
    }
    options.viz = QStringLiteral("bars");
    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    access.add(false);
    EXPECT_FALSE(access.surface().style.bloom.enabled) << "off by default for bars";
}

TEST_F(GpuLook, TheBloomGlowsAroundWhatTheLookDrew)
{
    QUILVARON_REQUIRE_GPU();
    const QImage plain = firstFrame();

    RenderStyle::Bloom bloom = App::defaultBloomFor(QStringLiteral("bars"));
    bloom.enabled = true;
    Settings(nullptr, QStringLiteral("quilvaron")).setBloom(QStringLiteral("bars"), bloom);
    const QImage glowing = firstFrame();

    ASSERT_EQ(glowing.size(), plain.size());
    EXPECT_EQ(glowing.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_GT(litPixels(plain), 100);
    EXPECT_GT(litPixels(glowing), litPixels(plain) + 100) << "light reaches pixels the bars left dark";
}

TEST_F(GpuLook, AStrandsLookThatFailsGivesWayToBarsForThatSurface)
{
    QUILVARON_REQUIRE_GPU();
    options.viz = QStringLiteral("strands");
    const test::LogCapture log;
    const test::ShaderPacksRemoved removed;

    App app(options, nullptr, &frames);
    AppTestAccess access(app);
    frames.publish(0.4f, 1.0f);
    test::FakePresenter* bar = access.add(false);
    ASSERT_NE(bar, nullptr);
    EXPECT_NE(dynamic_cast<BarRenderer*>(access.surface().visualiser.get()), nullptr);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: strand shaders missing; falling back")), 1);
    EXPECT_EQ(log.count(QtWarningMsg, noGpuWarning), 1);

    // The frame that found the failure already shows the bars.
    BarRenderer bars;
    QImage expected(bar->presented.front().size(), QImage::Format_ARGB32_Premultiplied);
    bars.render(frames.frame, access.surface().style, access.surface().heightPt, access.surface().devicePixelRatio,
                expected);
    EXPECT_EQ(bar->presented.front(), expected);

    frames.publish(0.5f, 1.0f);
    access.frameDue();
    EXPECT_EQ(bar->presented.size(), 2);
    EXPECT_EQ(log.count(QtWarningMsg, noGpuWarning), 1) << "said once";
}
