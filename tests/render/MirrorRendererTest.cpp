/*
 * Mirrored bars are rendered and measured by the alpha in one pixel column per bar, which gives
 * their height and centre. Springs drive the heights and live in the fixture's renderer, so the
 * number of frames drawn decides what is seen: one frame shows the first step of 0.1408, and 100
 * or more show a settled bar. The last test repeats a first frame with QPainter and compares the
 * two pictures.
 */
#include "FrameState.h"
#include "ImageProbe.h"
#include "LookBasics.h"
#include "MirrorRenderer.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

constexpr double dpr = 2.0;
const QSize size(182, 44);
// Half height of a bar at level 1: (1 - 0.12) x 44 / 2 px.
constexpr double fullHalf = 0.88 * 22;

class MirrorRendererTest : public ::testing::Test {
protected:
    MirrorRendererTest()
    {
        Palette::applyTo(style, Palette::defaultId(), Qt::black);
        // 48 bars in 182 px are 3.79 px apart, so at this width neighbours overlap and the column
        // of a bar is covered across its full width.
        style.mirror.widthPt = 2.0; // 4 px bars
        frame.presence = 1.0f;
    }

    QImage& draw(int frames = 1)
    {
        // The image is new for each call but the springs are not, so a second draw continues where
        // the first stopped.
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < frames; ++i)
            renderer.render(frame, style, 22.0, dpr, image);
        return image;
    }

    // The pixel column wholly inside bar i of n.
    static int barColumn(int i, int n) { return int(std::floor((i + 0.5) * size.width() / n)); }

    // The bar's drawn height: its column's alpha added up.
    double inkHeight(int column) const
    {
        // Antialiased end rows add their covered fraction, so the sum can tell heights that differ
        // by less than a pixel.
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            sum += alphaAt(image, column, y) / 255.0;
        return sum;
    }

    MirrorRenderer renderer;
    RenderStyle style;
    FrameState frame;
    QImage image;
};

} // namespace

TEST_F(MirrorRendererTest, BarsAreSpreadEvenlyAndMirroredAboutTheMiddle)
{
    for (float& level : frame.levels)
        level = 0.5f;
    // Enough frames for the springs to come to rest at the target, 2 x 0.5 x 19.36 = 19.36 px.
    draw(200);
    for (int i = 0; i < 48; ++i) {
        SCOPED_TRACE(i);
        const int column = barColumn(i, 48);
        EXPECT_NEAR(inkHeight(column), 2 * 0.5 * fullHalf, 1.0);
        EXPECT_NEAR(alphaCentreY(image, column), 22.0, 0.3);
    }
    // Ten bars are 18.2 px apart: the space between them stays empty.
    style.mirror.count = 10;
    draw(200);
    // Bar 0 of 10 is centred at 9.1 px and covers 7.1 to 11.1; the next begins at 25.3. The area
    // searched, x 13 to 20, lies between them.
    EXPECT_FALSE(hasInk(image, QRect(barColumn(0, 10) + 4, 0, 8, 44)));
}

TEST_F(MirrorRendererTest, TheFirstStepOfASpringTowardsAFullLevel)
{
    for (float& level : frame.levels)
        level = 1.0f;
    draw();
    // 2 x 0.1408 x 19.36 is about 5.5 px, against 38.7 px for a settled bar.
    EXPECT_NEAR(inkHeight(barColumn(5, 48)), 2 * 0.1408 * fullHalf, 0.6);
}

TEST_F(MirrorRendererTest, ChangingTheCountRestartsEverySpring)
{
    for (float& level : frame.levels)
        level = 1.0f;
    draw(100);
    // Shows that the springs had risen, so the low height measured next can come only from a
    // restart.
    EXPECT_GT(inkHeight(barColumn(5, 48)), 2 * 0.9 * fullHalf);
    // A change by one bar is enough: bar 5 exists in both layouts and still must start again from
    // rest.
    style.mirror.count = 47;
    draw();
    EXPECT_NEAR(inkHeight(barColumn(5, 47)), 2 * 0.1408 * fullHalf, 0.6);
}

TEST_F(MirrorRendererTest, ResetPutsEverySpringAtRest)
{
    for (float& level : frame.levels)
        level = 1.0f;
    draw(100);
    renderer.reset();
    // One frame after the reset must look like the first frame of a new renderer.
    draw();
    EXPECT_NEAR(inkHeight(barColumn(5, 48)), 2 * 0.1408 * fullHalf, 0.6);
}

TEST_F(MirrorRendererTest, TheSmallestHalfHeightHoldsAtSilence)
{
    draw();
    EXPECT_FALSE(hasInk(image, image.rect())) << "a bar at rest with no smallest half height has no height";
    // 2 pt at a scale of 2 is 4 px to either side of the middle, 8 px in all, though the levels
    // are still zero.
    style.mirror.minHalfPt = 2.0;
    draw();
    for (int i = 0; i < 48; ++i)
        EXPECT_NEAR(inkHeight(barColumn(i, 48)), 8.0, 0.6) << i;
}

TEST_F(MirrorRendererTest, BarsTakeTheGradientUnderThemFromLeftToRight)
{
    for (float& level : frame.levels)
        level = 0.6f;
    draw(100);
    const int first = barColumn(0, 48);
    const int last = barColumn(47, 48);
    // The gradient spans the whole image and is read at pixel centres: column 1 lies at 1.5 / 182
    // and column 180 at 180.5 / 182, close to its two ends.
    auto expected = [&](int x) { return between(style.bottomColor, style.topColor, (x + 0.5) / size.width()); };
    EXPECT_LE(channelDistance(image.pixelColor(first, 22), expected(first)), 3);
    EXPECT_LE(channelDistance(image.pixelColor(last, 22), expected(last)), 3);

    Palette::applyTo(style, "rainbow", Qt::black);
    // One frame is enough here, as the springs are already settled and just the colours change.
    draw();
    EXPECT_NEAR(hueAt(image, first, 22), (first + 0.5) / size.width() * 300, 6);
    EXPECT_NEAR(hueAt(image, last, 22), (last + 0.5) / size.width() * 300, 6);
}

TEST_F(MirrorRendererTest, LooksLikeTheSameBarsDrawnByAGeneralPainter)
{
    // 0.6 pt is 1.2 px, the width b used in the reference below.
    style.mirror.widthPt = 0.6;
    for (int i = 0; i < 28; ++i)
        frame.levels[i] = 0.035f * float(i);
    frame.presence = 0.6f;
    for (const char* preset : {"signature", "rainbow"}) {
        SCOPED_TRACE(preset);
        Palette::applyTo(style, preset, Qt::black);
        // Its springs start at rest for each preset, matching the zero position and velocity that
        // the reference begins with.
        MirrorRenderer fresh;
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        fresh.render(frame, style, 22.0, dpr, image);

        QImage reference(size, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        QPainter painter(&reference);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // A presence of 0.6 gives 0.35 + 0.65 x 0.6 = 0.74, applied to the whole picture.
        painter.setOpacity(presenceOpacity(style, frame));
        QLinearGradient gradient(0, 0, size.width(), 0);
        if (style.rainbow) {
            Palette::addRainbowStops(gradient);
        } else {
            gradient.setColorAt(0, style.bottomColor);
            gradient.setColorAt(1, style.topColor);
        }
        painter.setBrush(gradient);
        const double spacing = size.width() / 48.0;
        const double b = 1.2;
        for (int i = 0; i < 48; ++i) {
            float position = 0.0f;
            float velocity = 0.0f;
            // One spring step towards the level at the bar's place among the bands. Bar 0 has
            // level 0 and so no height; the last has 0.945, giving a half height of 0.1408 x 0.945
            // x 19.36, about 2.6 px.
            stepSpring(position, velocity, bandLevelAt(frame, float(i) / 47.0f), 0.16f, 0.88f);
            const double half = position * fullHalf;
            painter.drawRoundedRect(QRectF((i + 0.5) * spacing - b / 2, 22 - half, b, 2 * half), b / 2, b / 2);
        }
        painter.end();

        // Up to 12 steps of 255 are allowed, since coverage at antialiased edges and round ends
        // can be computed in slightly different ways.
        EXPECT_LE(largestChannelDifference(image, reference), 12);
    }
}
