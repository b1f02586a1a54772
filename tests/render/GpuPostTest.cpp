/*
 * Images with known contents are sent through GpuPost and the pixels that come back are compared
 * with values worked out on the CPU. Most tests run once per backend through the fixture, which
 * holds the device while a test runs. Because apply overwrites its argument, the expected image is
 * copied or converted before the call. The counters of GpuContext show when GPU work was skipped
 * or reused.
 */
#include "GpuContext.h"
#include "GpuPost.h"
#include "GpuTestSupport.h"
#include "ImageProbe.h"
#include "LogCapture.h"
#include "RenderStyle.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

RenderStyle::Bloom enabledBloom()
{
    RenderStyle::Bloom bloom;
    bloom.enabled = true;
    return bloom;
}

// The bloom with every addition switched off: only the image itself is left.
RenderStyle::Bloom neutralBloom()
{
    RenderStyle::Bloom bloom = enabledBloom();
    bloom.intensity = 0.0;
    bloom.radialBlur = 0.0;
    bloom.dispersion = 0.0;
    return bloom;
}

// Colours that differ in every direction, so that a flip or a swap shows.
QImage gradientImage(QSize size, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(size, format);
    // Alpha grows from 128 in the top row towards 255, for example 128 + 127 x 31 / 32 = 251 in
    // the last of 32 rows, so premultiplying really changes the colours.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgba(255 * x / size.width(), 255 * y / size.height(), (x * 7 + y * 3) % 256,
                                       128 + 127 * y / size.height()));
    return image;
}

// Opaque grey squares (luma 0.5) on transparent black.
QImage chequer(QSize size, int square)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The integer divisions give the square's column and row; an even sum is transparent. With
    // squares of 5, pixel (0, 0) is dark and (5, 0) is the first lit one.
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, ((x / square + y / square) % 2) ? qRgba(128, 128, 128, 255) : 0);
    return image;
}

// A channel of a premultiplied RGBA image, sampled the way the GPU's linear
// filter does with clamping at the edges; uv in texture coordinates.
double sampleLinear(const QImage& image, double u, double v, int channel)
{
    const auto at = [&](int x, int y) {
        const QRgb p = image.pixel(std::clamp(x, 0, image.width() - 1), std::clamp(y, 0, image.height() - 1));
        const int values[] = {qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
        return double(values[channel]);
    };
    // Texel centres lie at half steps, hence the 0.5. In a 40 px wide image u = 0.5 / 40 gives x =
    // 0 and fx = 0, which is pixel 0 unmixed.
    const double x = u * image.width() - 0.5;
    const double y = v * image.height() - 0.5;
    const int x0 = int(std::floor(x));
    const int y0 = int(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy)
        + (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// A new post is built for each test, so what one test leaves in it cannot reach the next.
class GpuPostTest : public OnEachBackend {
protected:
    GpuPost post;
};

} // namespace

// The TEST_P tests below get their backend names from here; without it they would have none to run
// on.
QUILVARON_ON_EACH_BACKEND(GpuPostTest);

TEST(GpuPostOff, ADisabledBloomTouchesNeitherTheImageNorTheGpu)
{
    GpuPost post;
    QImage image = gradientImage({64, 32});
    const QImage before = image;
    // Both counters are read before apply and must stand still, so even a first use of a disabled
    // bloom may not make a device.
    const int devices = GpuContext::devicesCreated();
    const long long resources = GpuContext::resourcesCreated();
    RenderStyle::Bloom off = enabledBloom();
    off.enabled = false;
    post.apply(image, off);
    EXPECT_EQ(image, before);
    EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    EXPECT_EQ(GpuContext::devicesCreated(), devices);
    EXPECT_EQ(GpuContext::resourcesCreated(), resources);
}

TEST_P(GpuPostTest, ImagesBelowFourPixelsOnASideAreUntouched)
{
    // One short side is enough to leave the image alone, whatever the length of the other.
    for (const QSize size : {QSize(3, 100), QSize(100, 3), QSize(3, 3)}) {
        QImage image = gradientImage(size);
        const QImage before = image;
        post.apply(image, enabledBloom());
        EXPECT_EQ(image, before) << size.width() << "x" << size.height();
        EXPECT_EQ(image.format(), QImage::Format_ARGB32);
    }
    // The format tells the two paths apart: an untouched image stays ARGB32, a processed one comes
    // back premultiplied.
    QImage smallest = gradientImage({4, 4});
    post.apply(smallest, neutralBloom());
    EXPECT_EQ(smallest.format(), QImage::Format_ARGB32_Premultiplied) << "4 x 4 is processed";
}

TEST_P(GpuPostTest, WithNothingAddedTheImageComesBackPremultiplied)
{
    // 44 x 44 keeps its size in the middle passes, 200 x 130 halves it,
    // 1000 x 600 quarters it: the composite reads the full-size source.
    for (const QSize size : {QSize(44, 44), QSize(200, 130), QSize(1000, 600), QSize(182, 44)}) {
        QImage image = gradientImage(size);
        const QImage expected = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        post.apply(image, neutralBloom());
        ASSERT_EQ(image.size(), size);
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        // One step of 255 is allowed for rounding on the way through the GPU.
        EXPECT_LE(largestDifference(image, expected), 1) << size.width() << "x" << size.height();
    }
}

TEST_P(GpuPostTest, TheGlowSpreadsLightIntoPixelsThatWereDark)
{
    QImage image(64, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // The square covers x 29..34 and y 17..22, so the four probes below sit 3 px outside its
    // edges. The temporary painter is destroyed at the end of this statement, before apply reads
    // the image.
    QPainter(&image).fillRect(QRect(29, 17, 6, 6), Qt::white);
    post.apply(image, enabledBloom());

    EXPECT_GT(alphaAt(image, 26, 20), 20) << "left of the square";
    EXPECT_GT(alphaAt(image, 37, 20), 20) << "right of the square";
    EXPECT_GT(alphaAt(image, 32, 14), 20) << "above";
    EXPECT_GT(alphaAt(image, 32, 25), 20) << "below";
    EXPECT_EQ(alphaAt(image, 2, 2), 0) << "far corners stay dark";
    // White is already at the top of the range, so the added glow must clamp at 255 and not wrap.
    EXPECT_EQ(qRed(image.pixel(32, 20)), 255);
}

TEST_P(GpuPostTest, WithoutDecayTheRaysAreTheBrightImageItself)
{
    const QImage source = chequer({40, 40}, 5);
    RenderStyle::Bloom bloom = neutralBloom();
    bloom.threshold = 0.1;
    bloom.knee = 0.1; // grey is fully bright, black not at all
    bloom.radialBlur = 0.05; // the rays add 0.4 of themselves
    bloom.rayDecay = 0.0;
    QImage image = source;
    post.apply(image, bloom);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool lit = qAlpha(source.pixel(x, y)) > 0;
            const QRgb p = image.pixel(x, y);
            // With no decay factor left for the later taps, a lit pixel gains 0.4 of itself, 128 x
            // 1.4 = 179.2, and a dark one gains nothing from its lit neighbours.
            EXPECT_NEAR(qGreen(p), lit ? 128 * 1.4 : 0, 2) << x << "," << y;
            EXPECT_EQ(qAlpha(p), lit ? 255 : 0) << x << "," << y;
        }
}

TEST_P(GpuPostTest, WithFullDecayTheRaysAverageTwentyFourTapsTowardsTheCentre)
{
    const QImage source = chequer({40, 40}, 5);
    RenderStyle::Bloom bloom = neutralBloom();
    bloom.threshold = 0.1;
    bloom.knee = 0.1;
    bloom.radialBlur = 0.05;
    bloom.rayDecay = 1.0;
    bloom.rayLength = 0.45;
    QImage image = source;
    post.apply(image, bloom);

    // The rays of a dark pixel come from the lit squares on its way to the
    // centre; the bright pass keeps the chequer as it is.
    const QImage bright = source;
    int darkButLit = 0;
    // Steps of 3 across squares of 5 land on both lit and dark pixels, 14 x 14 in all.
    for (int y = 0; y < 40; y += 3)
        for (int x = 0; x < 40; x += 3) {
            const double u = (x + 0.5) / 40;
            const double v = (y + 0.5) / 40;
            // The 24 taps start at the pixel and share out 0.45 of its way to the centre. For x =
            // 0, u is 0.0125 and a step is 0.4875 x 0.45 / 24 = 0.00914, about 0.37 px, so the
            // last tap lies some 8.4 px in.
            const double stepU = (0.5 - u) * bloom.rayLength / 24;
            const double stepV = (0.5 - v) * bloom.rayLength / 24;
            double ray = 0;
            for (int k = 0; k < 24; ++k)
                ray += sampleLinear(bright, u + k * stepU, v + k * stepV, 1);
            ray /= 24;
            // The rays are added on top of the source and clamped: a lit pixel whose taps are all
            // lit reaches 128 + 128 x 0.4 = 179.2.
            const double expected = std::min(255.0, qGreen(source.pixel(x, y)) + ray * 0.4);
            EXPECT_NEAR(qGreen(image.pixel(x, y)), expected, 3) << x << "," << y;
            // A ray above 10 adds more than 4, which is beyond the tolerance of 3, so a missing
            // streak at these pixels would fail the comparison above.
            if (qAlpha(source.pixel(x, y)) == 0 && ray > 10)
                ++darkButLit;
        }
    EXPECT_GT(darkButLit, 10) << "the streaks reach pixels that were dark";
}

TEST_P(GpuPostTest, ASizeChangeRebuildsAndGivesAResultOfTheNewSize)
{
    QImage first = gradientImage({40, 20});
    post.apply(first, neutralBloom());
    EXPECT_EQ(first.size(), QSize(40, 20));

    // The same post is used again, so anything it kept for 40 x 20 must not shape this result.
    QImage second = gradientImage({200, 130});
    const QImage expected = second.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    post.apply(second, neutralBloom());
    EXPECT_EQ(second.size(), QSize(200, 130));
    EXPECT_LE(largestDifference(second, expected), 1);
}

TEST_P(GpuPostTest, TheSteadyStateCreatesNoGpuResources)
{
    QImage image = chequer({182, 44}, 4);
    post.apply(image, enabledBloom());
    // Counted after the first apply, which may make what this size needs.
    const long long made = GpuContext::resourcesCreated();
    for (int i = 0; i < 5; ++i) {
        // The squares grow from 3 to 7 px while the size stays, so new contents alone must not
        // create anything.
        image = chequer({182, 44}, 3 + i);
        post.apply(image, enabledBloom());
    }
    EXPECT_EQ(GpuContext::resourcesCreated(), made);
}

TEST_P(GpuPostTest, AMissingShaderPackIsReportedOnceAndLaterCallsChangeNothing)
{
    const LogCapture log;
    QImage image = gradientImage({64, 32});
    const QImage before = image;
    {
        // The packs are gone just inside this scope. The call after it runs with them restored and
        // must still change nothing, so the post has to remember the failure.
        const ShaderPacksRemoved removed;
        post.apply(image, enabledBloom());
        EXPECT_EQ(image, before);
    }
    post.apply(image, enabledBloom());
    EXPECT_EQ(image, before);
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: bloom shaders missing; drawing without it")), 1);
}
