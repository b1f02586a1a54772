/*
 * Checks the ring's geometry, its springs and its layers. The static functions are tested by
 * arithmetic, and the fixture then draws rings and measures where their ink begins and ends. Each
 * call to render moves the springs one step, even with an unchanged FrameState, so the number of
 * frames drawn is part of each expectation. Tests that compare two runs need a fresh or reset
 * renderer, because the springs remember earlier levels. The last test rebuilds the whole picture
 * with QPainter.
 */
#include "FrameState.h"
#include "ImageProbe.h"
#include "LookBasics.h"
#include "Palette.h"
#include "RenderStyle.h"
#include "RingRenderer.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

constexpr double dpr = 2.0;

class RingRendererTest : public ::testing::Test {
protected:
    RingRendererTest()
    {
        Palette::applyTo(style, Palette::defaultId(), Qt::black);
        frame.presence = 1.0f;
    }

    // Renders the given number of times into one image, stepping the springs each time. The new
    // image is not filled, so the tests also rely on render writing each pixel, including the
    // empty ones.
    QImage& draw(int frames = 1, QSize size = QSize(44, 44))
    {
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < frames; ++i)
            renderer.render(frame, style, size.height() / dpr, dpr, image);
        return image;
    }

    // The first and the last row with ink in a column.
    int firstInk(int column) const
    {
        for (int y = 0; y < image.height(); ++y)
            if (alphaAt(image, column, y) > 20)
                return y;
        return -1;
    }
    int lastInk(int column) const
    {
        for (int y = image.height() - 1; y >= 0; --y)
            if (alphaAt(image, column, y) > 20)
                return y;
        return -1;
    }

    RingRenderer renderer;
    RenderStyle style;
    FrameState frame;
    QImage image;
};

} // namespace

TEST(RingRendererShape, IsSquare)
{
    const RingRenderer ring;
    const RenderStyle style;
    EXPECT_DOUBLE_EQ(ring.widthPt(style, 22.0), 22.0);
    EXPECT_EQ(ring.pixelSize(style, 22.0, 2.0), QSize(44, 44));
    EXPECT_EQ(ring.pixelSize(style, 54.0, 2.0), QSize(108, 108));
}

// The lower bound also takes in zero and negative counts.
TEST(RingRendererShape, SegmentsAreClampedTo12To1024)
{
    RenderStyle style;
    for (const auto& [asked, used] : {std::pair{0, 12}, std::pair{5, 12}, std::pair{12, 12}, std::pair{180, 180},
                                      std::pair{5000, 1024}, std::pair{-3, 12}}) {
        style.ring.segments = asked;
        EXPECT_EQ(RingRenderer::segmentCount(style), used) << asked;
    }
}

TEST(RingRendererShape, GeometryOfTheMenuBarSquare)
{
    const RingRenderer::Geometry g = RingRenderer::geometryFor(RenderStyle{}, QSize(44, 44), 2.0);
    EXPECT_EQ(g.centre, QPointF(22, 22));
    EXPECT_DOUBLE_EQ(g.radius, 22.0);
    EXPECT_NEAR(g.penWidth, 1.6, 1e-12);
    // The offset is 0.035 of the radius of 22 px.
    EXPECT_NEAR(g.offset, 0.77, 1e-12);
    // The margin leaves 22 x (1 - 0.14) = 18.92 px; taking off the 0.77 px offset and half the
    // pen, 0.8 px, gives 17.35 px. The base radius and the reach are fractions of this, 0.74 and
    // 0.15.
    EXPECT_NEAR(g.available, 17.35, 1e-12);
    EXPECT_NEAR(g.baseRadius, 12.839, 1e-12);
    EXPECT_NEAR(g.reach, 2.6025, 1e-12);
}

TEST(RingRendererShape, TheLargestOvershootAlwaysFits)
{
    RenderStyle style;
    style.ring.baseRadius = 0.9;
    style.ring.reach = 0.2; // 0.9 + 1.4 x 0.2 = 1.18 of the available radius
    const RingRenderer::Geometry g = RingRenderer::geometryFor(style, QSize(44, 44), 2.0);
    // Both lengths are divided by 1.18, to about 13.23 and 2.94 px, so the sum just fits and their
    // ratio of 4.5 is kept. The defaults need no such scaling: 0.74 + 1.4 x 0.15 = 0.95.
    EXPECT_NEAR(g.baseRadius + 1.4 * g.reach, g.available, 1e-12);
    EXPECT_NEAR(g.baseRadius / g.reach, 4.5, 1e-12);
}

TEST(RingRendererShape, AWideTargetUsesItsHeightAndIsCentred)
{
    const RingRenderer::Geometry g = RingRenderer::geometryFor(RenderStyle{}, QSize(182, 44), 2.0);
    EXPECT_EQ(g.centre, QPointF(91, 22));
    EXPECT_DOUBLE_EQ(g.radius, 22.0);
    EXPECT_NEAR(g.baseRadius, 12.839, 1e-12);
}

TEST_F(RingRendererTest, AtSilenceTheRingIsACircleOfTheBaseRadius)
{
    draw();
    // White on top at radius 12.839 about (22, 22): its stroke spans
    // 12.04 .. 13.64 px from the centre, the coloured copies up to 0.77 px
    // further.
    for (const auto& [x, y] : {std::pair{22, 9}, std::pair{22, 34}, std::pair{9, 22}, std::pair{34, 22}})
        EXPECT_GT(alphaAt(image, x, y), 100) << x << "," << y;
    // The outermost ink lies at most 13.64 + 0.77 = 14.41 px from the centre, so it starts at
    // about 7.6 px and the strips along the border must stay empty.
    EXPECT_FALSE(hasInk(image, QRect(0, 0, 44, 7)));
    EXPECT_FALSE(hasInk(image, QRect(0, 38, 44, 6)));
    EXPECT_FALSE(hasInk(image, QRect(0, 0, 6, 44)));
    EXPECT_FALSE(hasInk(image, QRect(38, 0, 6, 44)));
    // Inside: the preset's bottom colour, much darker, at 0.55 of the opacity.
    const QColor inside = image.pixelColor(22, 22);
    // Only the fill reaches the centre, so its alpha can be read there without a stroke on top.
    EXPECT_NEAR(inside.alpha(), 0.55 * 255, 1.5);
    EXPECT_LE(channelDistance(QColor(inside.red(), inside.green(), inside.blue()),
                              style.bottomColor.darker(320)),
              3);
    // Outermost on the left is the cyan copy, shifted left by 0.77 px.
    EXPECT_NEAR(hueAt(image, 7, 22), QColor(0, 200, 255).hsvHue(), 12);
}

TEST_F(RingRendererTest, BandZeroLiftsTheTopAndTheHighestBandTheBottom)
{
    draw();
    const int restTop = firstInk(22);
    const int restBottom = lastInk(22);

    frame.levels[0] = 1.0f;
    // Many steps let the springs settle, so the measured rise is the full reach and not a moment
    // of the swing.
    draw(120);
    EXPECT_LE(firstInk(22), restTop - 2) << "reach 2.6 px at a full level";
    EXPECT_EQ(lastInk(22), restBottom);

    // A new renderer starts at rest; the fixture's springs at the top are still pushed out by band
    // 0. The draw helper uses the fixture's renderer, so the image is made and rendered by hand
    // here.
    RingRenderer fresh;
    frame.levels[0] = 0.0f;
    frame.levels[27] = 1.0f;
    image = QImage(44, 44, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 120; ++i)
        fresh.render(frame, style, 22.0, dpr, image);
    EXPECT_EQ(firstInk(22), restTop);
    EXPECT_GE(lastInk(22), restBottom + 2);
}

TEST_F(RingRendererTest, ChangingTheSegmentsRestartsEverySpring)
{
    draw();
    const int restTop = firstInk(22);
    for (float& level : frame.levels)
        level = 1.0f;
    draw(120);
    const int fullTop = firstInk(22);
    ASSERT_LE(fullTop, restTop - 2);
    // There is one spring for each segment, so a new count cannot keep the old positions. The
    // levels stay full and only one step follows: 0.18 x 0.88 is about 0.16, or 0.4 px of the 2.6
    // px reach.
    style.ring.segments = 90;
    draw();
    EXPECT_GE(firstInk(22), restTop - 1) << "one step from rest moves 0.16 of the reach";
}

TEST_F(RingRendererTest, ResetPutsEverySpringAtRest)
{
    draw();
    const int restTop = firstInk(22);
    for (float& level : frame.levels)
        level = 1.0f;
    draw(120);
    renderer.reset();
    // The levels go back to silence as well. Without the reset, one step would leave the ring near
    // its full size, so the return to the resting row must come from the springs being cleared.
    frame = FrameState{};
    frame.presence = 1.0f;
    draw();
    EXPECT_EQ(firstInk(22), restTop);
}

TEST_F(RingRendererTest, TheRainbowFlagChangesNothing)
{
    for (int i = 0; i < 28; ++i)
        frame.levels[i] = 0.03f * float(i);
    draw(10);
    const QImage plain = image.copy();
    // The second run needs its own renderer: ten more steps on the first one would continue from
    // moved springs and differ for that reason alone.
    RingRenderer other;
    style.rainbow = true;
    image = QImage(44, 44, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 10; ++i)
        other.render(frame, style, 22.0, dpr, image);
    EXPECT_EQ(image, plain);
}

TEST_F(RingRendererTest, OpacityFollowsPresence)
{
    frame.presence = 0.0f;
    draw();
    // At zero presence the idle opacity of 0.35 remains, so the fill has an alpha of about 49 and
    // does not vanish.
    EXPECT_NEAR(alphaAt(image, 22, 22), 0.55 * 0.35 * 255, 1.5);
}

TEST_F(RingRendererTest, AWideTargetIsDrawnInItsMiddle)
{
    draw(1, QSize(182, 44));
    // The ring reaches about 14.4 px to each side of x = 91, so 16 px leaves a little room for
    // soft edges.
    EXPECT_FALSE(hasInk(image, QRect(0, 0, 91 - 16, 44)));
    EXPECT_FALSE(hasInk(image, QRect(91 + 16, 0, 91 - 16, 44)));
    EXPECT_GT(alphaAt(image, 91, 9), 100);
    EXPECT_GT(alphaAt(image, 91, 22), 100);
}

TEST_F(RingRendererTest, LooksLikeTheSameRingDrawnByAGeneralPainter)
{
    for (int i = 0; i < 28; ++i)
        frame.levels[i] = i % 4 == 0 ? 1.0f : 0.2f;
    // A presence between 0 and 1 makes the opacity part of the comparison too.
    frame.presence = 0.7f;
    const QSize size(108, 108);
    draw(1, size);

    // The same curves, from springs that took one step from rest.
    const RingRenderer::Geometry g = RingRenderer::geometryFor(style, size, dpr);
    const int n = 180;
    std::vector<float> positions(n);
    for (int k = 0; k < n; ++k) {
        float velocity = 0.0f;
        // The ring is mirrored: the lowest band sits at the top, where u = 0, and the highest at
        // the bottom, where u = 0.5 gives 1. Both sides in between read the same levels.
        const float u = float(k) / n;
        // The stiffness and damping are the ring's defaults, as is n, so the style must keep those
        // values. One step here matches the single frame drawn above.
        stepSpring(positions[size_t(k)], velocity, bandLevelAt(frame, 2.0f * std::min(u, 1.0f - u)), 0.18f, 0.88f);
    }
    auto curve = [&](double scale, QPointF shift) {
        std::vector<QPointF> points;
        for (int j = 0; j <= n; ++j) {
            // Starts at the top and, since y grows downwards, runs clockwise. The modulo repeats
            // the first point at the end, which closes the curve exactly.
            const double a = 2 * std::numbers::pi * (j % n) / n - std::numbers::pi / 2;
            // The scale stretches only the spring's displacement, not the base radius, so at rest
            // the layers differ by their shift alone.
            const double r = positions[size_t(j % n)] * scale * g.reach + g.baseRadius;
            points.push_back(g.centre + QPointF(r * std::cos(a), r * std::sin(a)) + shift);
        }
        return points;
    };
    const double q = presenceOpacity(style, frame);
    QImage reference(size, QImage::Format_ARGB32_Premultiplied);
    reference.fill(Qt::transparent);
    QPainter painter(&reference);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = style.bottomColor.darker(320);
    fill.setAlphaF(float(0.55 * q));
    painter.setBrush(fill);
    const std::vector<QPointF> inside = curve(1.0, QPointF());
    painter.drawPolygon(inside.data(), int(inside.size()));
    painter.setBrush(Qt::NoBrush);
    const double o = g.offset;
    // The scales follow from the default separation of 0.22: 1 plus or minus 0.22, and 1 plus or
    // minus half of it. The order counts, since later layers blend over earlier ones and white has
    // to end up on top.
    const struct {
        double scale;
        QPointF shift;
        QColor colour;
    } layers[] = {{1.22, {-o, -0.6 * o}, QColor(0, 200, 255)},
                  {0.78, {o, -0.6 * o}, QColor(255, 0, 190)},
                  {1.11, {0, o}, QColor(255, 220, 0)},
                  {0.89, {0, -0.4 * o}, QColor(150, 120, 255)},
                  {1.0, {0, 0}, QColor(255, 255, 255)}};
    for (const auto& layer : layers) {
        QColor colour = layer.colour;
        colour.setAlphaF(float(0.9 * q));
        painter.setPen(QPen(colour, g.penWidth, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
        const std::vector<QPointF> points = curve(layer.scale, layer.shift);
        painter.drawPolyline(points.data(), int(points.size()));
    }
    // Painting is finished before the pixels are read.
    painter.end();

    double inkOurs = 0;
    double inkTheirs = 0;
    double difference = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            inkOurs += alphaAt(image, x, y);
            inkTheirs += alphaAt(reference, x, y);
            difference += std::abs(alphaAt(image, x, y) - alphaAt(reference, x, y));
        }
    // Three bounds work together: the total ink shows equal coverage, the mean difference shows
    // that it lies in the same places, and the loose last bound allows for edge pixels that two
    // rasterisers round differently.
    EXPECT_NEAR(inkOurs, inkTheirs, 0.03 * inkTheirs);
    EXPECT_LE(difference / (size.width() * size.height()), 3.0);
    EXPECT_LE(largestChannelDifference(image, reference), 110);
}
