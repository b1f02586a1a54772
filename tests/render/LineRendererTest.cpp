/*
 * Lines are rendered into small images, then counted and measured to check their length, colour,
 * spacing and smoothing over time. The fixture keeps one renderer for a whole test, so levels
 * carry over from one draw to the next; tests of a settled look draw 40 frames, while tests of the
 * smoothing draw single ones. The last test rebuilds the picture with QPainter from the same
 * formulas and compares it pixel by pixel.
 */
#include "FrameState.h"
#include "ImageProbe.h"
#include "LineRenderer.h"
#include "Palette.h"
#include "RenderStyle.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

class LineRendererTest : public ::testing::Test {
protected:
    LineRendererTest()
    {
        Palette::applyTo(style, Palette::defaultId(), Qt::black);
        // Full presence keeps the idle dimming out of the alphas; a test of the dimming lowers it
        // itself.
        frame.presence = 1.0f;
    }

    QImage& draw(QSize size = QSize(182, 44), double dpr = 2.0, int frames = 1)
    {
        // The new image is not filled, so checks for empty pixels rely on render clearing it. The
        // height is passed in points, 44 / 2 = 22 by default.
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < frames; ++i)
            renderer.render(frame, style, size.height() / dpr, dpr, image);
        return image;
    }

    int lineLeft(int i, int n, double width, double lineWidth) const
    {
        return int(std::round((i + 1) * width / (n + 1) - lineWidth / 2));
    }

    LineRenderer renderer;
    RenderStyle style;
    FrameState frame;
    QImage image;
};

} // namespace

TEST_F(LineRendererTest, AtSilenceEveryLineKeepsItsShortestLengthAtTheFloorsAlpha)
{
    draw();
    // Span 44 - 2 x 4.4 px; half length 17.6 x (0.75 + 0.25 x 0.08) = 13.552
    // about the middle: rows 8.448 .. 35.552.
    EXPECT_EQ(inkRunsInRow(image, 22), 48);
    for (int i = 0; i < 48; ++i) {
        SCOPED_TRACE(i);
        const int column = lineLeft(i, 48, 182, 1.2);
        // A row is filled when its centre lies inside the line: centres 8.5 to 35.5 are rows 8 to
        // 35, which makes 28.
        EXPECT_EQ(rowsAbove(image, column, 0), 28);
        EXPECT_GT(alphaAt(image, column, 8), 0);
        EXPECT_EQ(alphaAt(image, column, 7), 0);
        EXPECT_GT(alphaAt(image, column, 35), 0);
        EXPECT_EQ(alphaAt(image, column, 36), 0);
        EXPECT_NEAR(alphaAt(image, column, 22), 0.08 * 255, 1);
    }
    // Without presence the alpha drops to 0.35 of itself, from 20.4 to about 7.1.
    frame.presence = 0.0f;
    draw();
    EXPECT_NEAR(alphaAt(image, lineLeft(0, 48, 182, 1.2), 22), 0.35 * 0.08 * 255, 1);
}

TEST_F(LineRendererTest, AFullLevelGivesAFullLengthWhiteLine)
{
    for (float& level : frame.levels)
        level = 1.0f;
    // A rising level leaves 0.15 of its gap after a frame, so after 40 frames nothing measurable
    // remains.
    draw(QSize(182, 44), 2.0, 40);
    const int column = lineLeft(10, 48, 182, 1.2);
    EXPECT_EQ(rowsAbove(image, column, 0), 36); // rows 4.4 .. 39.6
    EXPECT_EQ(image.pixel(column, 22), qRgba(255, 255, 255, 255));
}

TEST_F(LineRendererTest, LevelsRiseByTheAttackAndFallByTheRelease)
{
    // These four settings make the half length simply the level times 100 px, so counting rows
    // reads the smoothed level.
    style.lines.gamma = 1.0;
    style.lines.floorLevel = 0.0;
    style.lines.heightResponse = 1.0;
    style.lines.verticalInset = 0.0;
    const QSize size(98, 200); // lines every 2 px, half span 100 px
    const int column = lineLeft(0, 48, 98, 1.0);
    for (float& level : frame.levels)
        level = 1.0f;
    // One frame from rest reaches 0.85 of the target, 170 rows.
    draw(size, 1.0);
    EXPECT_NEAR(rowsAbove(image, column, 0), 2 * 0.85 * 100, 1.5);
    for (float& level : frame.levels)
        level = 0.0f;
    // One release frame keeps 0.7 of the level, 0.85 x 0.7 = 0.595, or 119 rows. The image is
    // reused, so the 170 rows drawn before must be cleared first.
    renderer.render(frame, style, 200.0, 1.0, image);
    EXPECT_NEAR(rowsAbove(image, column, 0), 2 * 0.85 * 0.7 * 100, 1.5);
}

TEST_F(LineRendererTest, CountsAreClampedToOneAndFiveHundredTwelve)
{
    for (const int count : {0, 1}) {
        SCOPED_TRACE(count);
        style.lines.count = count;
        // Bands 0 and 27 get opposite levels, then swap, so the length of the single line shows
        // which of them it follows.
        frame.levels[0] = 1.0f;
        frame.levels[27] = 0.0f;
        draw(QSize(182, 44), 2.0, 40);
        EXPECT_EQ(inkRunsInRow(image, 22), 1);
        EXPECT_EQ(rowsAbove(image, 90, 0), 36) << "one line at the centre, following band 0";
        frame.levels[0] = 0.0f;
        frame.levels[27] = 1.0f;
        // The same renderer has to fall from full length here; 0.7 to the power of 40 is below a
        // millionth, so the line is back at its shortest.
        draw(QSize(182, 44), 2.0, 40);
        EXPECT_EQ(rowsAbove(image, 90, 0), 28);
    }
    style.lines.count = 1000;
    // 512 lines make 513 gaps, and 2052 / 513 = 4. At 1 px wide the lines cannot touch, so the
    // runs in a row equal the lines.
    draw(QSize(2052, 20), 1.0); // 4 px apart
    EXPECT_EQ(inkRunsInRow(image, 10), 512);
}

TEST_F(LineRendererTest, LinesAreAtLeastOnePixelWide)
{
    struct Case {
        double widthPt;
        double dpr;
        int pixels;
    };
    // The products are 0.6, 1.2, 0.4 and 4 px. Those below 1 are raised to 1, and 1.2 from a
    // whole-pixel edge still covers just one pixel centre.
    for (const Case c : {Case{0.6, 1.0, 1}, Case{0.6, 2.0, 1}, Case{0.2, 2.0, 1}, Case{2.0, 2.0, 4}}) {
        SCOPED_TRACE(c.widthPt * c.dpr);
        style.lines.widthPt = c.widthPt;
        style.lines.count = 1;
        draw(QSize(200, 40), c.dpr);
        int columns = 0;
        for (int x = 0; x < image.width(); ++x)
            columns += alphaAt(image, x, 20) > 0 ? 1 : 0;
        EXPECT_EQ(columns, c.pixels);
    }
}

TEST_F(LineRendererTest, RainbowLinesRunFromRedToMagenta)
{
    Palette::applyTo(style, "rainbow", Qt::black);
    // Kept low because a full level turns a line white, which would leave no hue to measure.
    for (float& level : frame.levels)
        level = 0.3f;
    draw(QSize(182, 44), 2.0, 40);
    EXPECT_NEAR(hueAt(image, lineLeft(0, 48, 182, 1.2), 22), 0, 2);
    EXPECT_NEAR(hueAt(image, lineLeft(47, 48, 182, 1.2), 22), 300, 2);
    // Hue follows the line's index, not its pixel: 24 / 47 x 300 is about 153 degrees.
    EXPECT_NEAR(hueAt(image, lineLeft(24, 48, 182, 1.2), 22), 24.0 / 47 * 300, 4);
}

TEST_F(LineRendererTest, ANullTargetIsLeftAlone)
{
    QImage null;
    renderer.render(frame, style, 22, 2, null);
    EXPECT_TRUE(null.isNull());
}

TEST_F(LineRendererTest, FillsThePixelsAGeneralPainterFillsWithoutAntialiasing)
{
    // A straight ramp up to 0.972 stays straight when interpolated between bands, so the reference
    // can compute a level from u alone.
    for (int i = 0; i < 28; ++i)
        frame.levels[i] = 0.036f * float(i);
    Palette::applyTo(style, "rainbow", Qt::black);
    for (const double scale : {1.0, 1.5, 2.0, 3.0}) {
        SCOPED_TRACE(scale);
        const QSize size(int(std::lround(91 * scale)), int(std::lround(22 * scale)));
        // A new renderer per scale makes this a first frame from rest, which is where the 0.85 in
        // the reference comes from.
        LineRenderer fresh;
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        fresh.render(frame, style, 22.0, scale, image);

        QImage reference(size, QImage::Format_ARGB32_Premultiplied);
        reference.fill(Qt::transparent);
        QPainter painter(&reference);
        painter.setPen(Qt::NoPen);
        const double inset = 0.1 * size.height();
        const double halfSpan = (size.height() - 2 * inset) / 2;
        const double w = std::max(0.6 * scale, 1.0);
        for (int i = 0; i < 48; ++i) {
            const float u = float(i) / 47.0f;
            const float level = 0.85f * (0.036f * 27 * u);
            const double e = 0.08 + 0.92 * std::pow(double(level), 1.5);
            QColor c = Palette::rainbowAt(u);
            // Louder lines are mixed towards white: e = 0.771 gives 0.713 of the way, while e also
            // serves as the alpha.
            const double white = std::pow(e, 1.3);
            c = QColor::fromRgbF(float(c.redF() + (1 - c.redF()) * white), float(c.greenF() + (1 - c.greenF()) * white),
                                 float(c.blueF() + (1 - c.blueF()) * white), float(e));
            const double half = halfSpan * (0.75 + 0.25 * e);
            // The same snapping to whole pixels as in lineLeft, with 49 gaps for 48 lines.
            const double left = std::round((i + 1) * size.width() / 49.0 - w / 2);
            painter.fillRect(QRectF(left, size.height() / 2.0 - half, w, 2 * half), c);
        }
        // The painter has to finish before the image is read.
        painter.end();
        EXPECT_LE(largestChannelDifference(image, reference), 2);
    }
}
