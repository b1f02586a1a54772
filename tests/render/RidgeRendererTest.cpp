/*
 * Renders ridge landscapes into small images and finds the rows again by their ink. The layout
 * tests call the static functions for points, columns and rows without drawing. The fixture keeps
 * one renderer whose history grows as frames with new indices arrive, so the order and number of
 * next and again calls decide what a test sees. Counting separate runs of ink down the middle
 * column gives the number of rows drawn, provided that column lines are off and the rows are flat
 * enough not to touch.
 */
#include "FrameState.h"
#include "ImageProbe.h"
#include "Palette.h"
#include "RenderStyle.h"
#include "RidgeRenderer.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

// A 200 x 100 px image at dpr 2: the front row's base line is at y 88, the
// horizon at y 30; with depth 4 the back row lies at (88 - 30) / 5 + 30.
const QSize size(200, 100);
constexpr double dpr = 2.0;
// The default baseline of 0.88 times the height of 100 px. A row's distance from the horizon at y
// 30 shrinks with its scale, which is 1 / (1 + 4) at the back.
constexpr double frontY = 88.0;
constexpr double backY = 58.0 / 5 + 30;

class RidgeRendererTest : public ::testing::Test {
protected:
    // A default style has no colours, so a palette is applied first. Skew is removed so that rows
    // are centred on x = 100, and column lines are turned off because they would add runs of ink
    // between the rows.
    RidgeRendererTest()
    {
        Palette::applyTo(style, Palette::defaultId(), Qt::black);
        style.ridge.skew = 0.0;
        style.ridge.columnStride = 0;
        frame.presence = 1.0f;
    }

    // Renders the next frame index.
    QImage& next()
    {
        ++frame.frameIndex;
        return again();
    }
    // Renders without advancing the frame index, so the history should stay as it is and only
    // style changes show. The image is not cleared here: the run counts rely on render replacing
    // the previous picture.
    QImage& again()
    {
        if (image.size() != size)
            image = QImage(size, QImage::Format_ARGB32_Premultiplied);
        renderer.render(frame, style, size.height() / dpr, dpr, image);
        return image;
    }

    // The left and right ends of the ink in a row.
    std::pair<int, int> inkExtent(int row) const
    {
        int left = -1;
        int right = -1;
        for (int x = 0; x < image.width(); ++x) {
            if (alphaAt(image, x, row) > 0) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        return {left, right};
    }

    RidgeRenderer renderer;
    RenderStyle style;
    FrameState frame;
    QImage image;
};

} // namespace

TEST(RidgeRendererLayout, RowsArePointsAndColumnsFollowTheStyle)
{
    RenderStyle style;
    // The 27 gaps between 28 bands are each split in two, giving 27 x 2 + 1 = 55 points.
    EXPECT_EQ(RidgeRenderer::pointsPerRow(style, 28), 55);
    EXPECT_EQ(RidgeRenderer::columnLines(style, 28, 64), 55);
    style.ridge.columnStride = 0;
    EXPECT_EQ(RidgeRenderer::columnLines(style, 28, 64), 0);
    style.ridge.columnStride = 100;
    EXPECT_EQ(RidgeRenderer::columnLines(style, 28, 64), 1);
    style.ridge.columnStride = 2;
    // Every second of the 55 points starting with the first gives 28 lines; a stride past the end
    // still leaves the first one.
    EXPECT_EQ(RidgeRenderer::columnLines(style, 28, 64), 28);
    EXPECT_EQ(RidgeRenderer::columnLines(style, 28, 1), 0) << "one row has no columns";
    style.ridge.subdivision = 0;
    // A subdivision of 0 counts as 1, leaving one point per band. With 50 bands the result is 32,
    // so the band count is capped as well.
    EXPECT_EQ(RidgeRenderer::pointsPerRow(style, 28), 28);
    EXPECT_EQ(RidgeRenderer::pointsPerRow(style, 1), 1);
    EXPECT_EQ(RidgeRenderer::pointsPerRow(style, 50), 32);
}

TEST(RidgeRendererLayout, RowsAreClampedAndNeverMoreThanTheHistoryHolds)
{
    RenderStyle style;
    // Each tuple holds the rows asked for, the rows in the history and the rows drawn. At least
    // one row is drawn even from an empty history, which is what the flat line before the first
    // row relies on.
    for (const auto& [rows, filled, drawn] : {std::tuple{64, 0, 1}, std::tuple{64, 10, 10}, std::tuple{64, 96, 64},
                                              std::tuple{200, 96, 96}, std::tuple{0, 96, 1}, std::tuple{-5, 3, 1}}) {
        style.ridge.rows = rows;
        EXPECT_EQ(RidgeRenderer::rowsDrawn(style, filled), drawn) << rows << " " << filled;
    }
}

TEST(RidgeRendererLayout, TheBackRowIsAFifthOfTheFrontAndFaint)
{
    const RenderStyle style;
    const RidgeRenderer::Row front = RidgeRenderer::rowAt(style, 0, 64, QSize(182, 44), 2.0);
    const RidgeRenderer::Row back = RidgeRenderer::rowAt(style, 63, 64, QSize(182, 44), 2.0);
    EXPECT_DOUBLE_EQ(front.depth, 0.0);
    EXPECT_DOUBLE_EQ(back.depth, 1.0);
    EXPECT_NEAR(front.halfWidth, 0.92 * 91, 1e-9);
    // The scale at the back is 1 / (1 + depth) = 1/5, so 83.72 px shrinks to about 16.74 px.
    EXPECT_NEAR(back.halfWidth, front.halfWidth / 5, 1e-9);
    EXPECT_NEAR(front.penWidth, 1.16, 1e-9);
    EXPECT_DOUBLE_EQ(back.penWidth, 0.5) << "a fifth of 1.16 px, but at least half a pixel";
    EXPECT_DOUBLE_EQ(front.fade, 1.0);
    // The fade does not fall to zero: the last row keeps 0.06 of the opacity and so stays visible.
    EXPECT_DOUBLE_EQ(back.fade, 0.06);
    // Skew moves the two ends in opposite directions, 9.1 px to the right at the back and 9.1 px
    // to the left at the front.
    EXPECT_NEAR(back.shift, 0.1 * 0.5 * 182, 1e-9);
    EXPECT_NEAR(front.shift, -0.1 * 0.5 * 182, 1e-9);

    // With one row there is no distance from front to back to divide, so it has to take the front
    // row's values.
    const RidgeRenderer::Row only = RidgeRenderer::rowAt(style, 0, 1, QSize(182, 44), 2.0);
    EXPECT_DOUBLE_EQ(only.fade, 1.0);
    EXPECT_DOUBLE_EQ(only.scale, 1.0);
}

TEST_F(RidgeRendererTest, BeforeAnyRowTheFrontIsAFlatCentredLineOnTheBaseLine)
{
    style.ridge.skew = 0.1; // centred whatever the skew
    style.ridge.rowStride = 3;
    next();
    EXPECT_EQ(inkRunsInColumn(image, 100), 1);
    // The line's centre falls on the border between pixel rows 87 and 88, so its 1.16 px are split
    // between them. Together they hold about 296 steps of alpha.
    EXPECT_GT(alphaAt(image, 100, int(frontY)) + alphaAt(image, 100, int(frontY) - 1), 200);
    const auto [left, right] = inkExtent(int(frontY));
    EXPECT_NEAR(left, 100 - 92, 1);
    EXPECT_NEAR(right, 100 + 92 - 1, 1);
}

TEST_F(RidgeRendererTest, WithARowStrideOfThreeEveryThirdNewFrameAddsARow)
{
    style.ridge.rowStride = 3;
    const int column = 100;
    // Frame 3 stores the first row, which takes the place of the flat line, so the count stays at
    // one until frame 6.
    for (int i = 1; i <= 5; ++i) {
        next();
        EXPECT_EQ(inkRunsInColumn(image, column), 1) << i;
    }
    next();
    EXPECT_EQ(inkRunsInColumn(image, column), 2) << "frame 6: the second row";
    for (int i = 0; i < 5; ++i) {
        again();
        EXPECT_EQ(inkRunsInColumn(image, column), 2) << "the same frame again adds nothing";
    }
    next();
    next();
    EXPECT_EQ(inkRunsInColumn(image, column), 2);
    next();
    EXPECT_EQ(inkRunsInColumn(image, column), 3);
}

TEST_F(RidgeRendererTest, ABandCountChangeFlattensTheLandscape)
{
    for (int i = 0; i < 3; ++i)
        next();
    EXPECT_EQ(inkRunsInColumn(image, 100), 3);
    // Stored rows have one level per band and cannot be mixed with another count. The frame that
    // brings the change already leaves the first new row, so the one after it shows two.
    frame.bandCount = 20;
    next();
    EXPECT_EQ(inkRunsInColumn(image, 100), 1);
    next();
    EXPECT_EQ(inkRunsInColumn(image, 100), 2);
}

TEST_F(RidgeRendererTest, TheBackRowIsNarrowerAndFainter)
{
    next();
    next();
    ASSERT_EQ(inkRunsInColumn(image, 100), 2);
    const int backRow = int(std::floor(backY));
    const auto [left, right] = inkExtent(backRow);
    // The back row's half width is 92 / 5 = 18.4 px, so its ink spans about 37 px around the
    // middle.
    EXPECT_NEAR(right - left + 1, 2 * 92 / 5.0, 2);
    EXPECT_NEAR(left + right + 1, 200, 2);
    int strongest = 0;
    for (int y = backRow - 1; y <= backRow + 1; ++y)
        strongest = std::max(strongest, alphaAt(image, 100, y));
    EXPECT_LE(strongest, int(0.06 * 255) + 1);
    EXPECT_GT(strongest, 0);
}

TEST_F(RidgeRendererTest, ASingleBandRisesAsACurveThroughItsLevel)
{
    style.ridge.amplitude = 0.5; // a full level rises 50 px
    frame.levels[7] = 1.0f;
    next();
    // Band 7 of 28 lies at t = 7 / 27 of the row.
    const int x = int(std::lround(100 + 92 * (2 * 7.0 / 27 - 1)));
    EXPECT_GT(alphaAt(image, x, int(frontY - 50)) + alphaAt(image, x, int(frontY - 50) - 1), 100);
    // The curve may not overshoot the level: a full band reaches y 38, and above y 35 nothing may
    // be drawn.
    EXPECT_FALSE(hasInk(image, QRect(0, 0, 200, int(frontY - 50) - 3)));
    // Half way between bands 6 and 7 the spline is above half the level.
    const int between = int(std::lround(100 + 92 * (2 * 6.5 / 27 - 1)));
    // A straight line between the two bands would pass at y 63, half of the 50 px rise. The area
    // searched covers y 40 to 59, so only a curve above that line puts ink in it.
    EXPECT_TRUE(hasInk(image, QRect(between, int(frontY - 50) + 2, 1, 20)));
}

TEST_F(RidgeRendererTest, ColumnLinesJoinTheRows)
{
    next();
    next();
    // The column at t = 0 runs from the front row's left end (8, 88) to the
    // back row's (81.6, 41.6).
    const QRect midway(44 - 3, 65 - 3, 6, 6);
    EXPECT_FALSE(hasInk(image, midway));
    style.ridge.columnStride = 1;
    // Drawing the same frame again leaves the two rows in place, so new ink here can only come
    // from the column lines.
    again();
    EXPECT_TRUE(hasInk(image, midway));
}

TEST_F(RidgeRendererTest, TheGradientRunsFromTheBottomColourAtTheLeftToTheTopAtTheRight)
{
    // A pen this wide covers the pixel row under the base line completely, so the colour read back
    // is not weakened by a soft edge.
    style.ridge.lineWidthPt = 2.0; // 4 px
    next();
    const int row = int(frontY);
    // The gradient spans the whole image width, not just the row, and is taken at pixel centres: x
    // = 20 lies at 20.5 / 200 = 0.1025.
    auto expected = [&](int x) { return between(style.bottomColor, style.topColor, (x + 0.5) / size.width()); };
    for (const int x : {20, 100, 180}) {
        const QColor seen = image.pixelColor(x, row);
        ASSERT_GT(seen.alpha(), 200) << x;
        EXPECT_LE(channelDistance(QColor(seen.red(), seen.green(), seen.blue()), expected(x)), 3) << x;
    }
}

TEST_F(RidgeRendererTest, ANarrowerTargetRebuildsTheGradient)
{
    style.ridge.lineWidthPt = 2.0;
    next();
    // The same renderer has just drawn at 200 px. A gradient kept from then would put x = 94 near
    // its middle, at 94.5 / 200, instead of close to the top colour.
    image = QImage(QSize(100, 100), QImage::Format_ARGB32_Premultiplied);
    renderer.render(frame, style, 50.0, dpr, image);
    const QColor seen = image.pixelColor(94, int(frontY));
    ASSERT_GT(seen.alpha(), 200);
    QColor expected = style.topColor; // nearly the right end
    EXPECT_LE(channelDistance(QColor(seen.red(), seen.green(), seen.blue()), expected), 12);
}

TEST_F(RidgeRendererTest, RainbowRowsRunFromARedFrontToAMagentaBack)
{
    Palette::applyTo(style, "rainbow", Qt::black);
    style.ridge.lineWidthPt = 2.0;
    // An exponent of 0 turns the fade into 1, as the back row would otherwise be too faint for a
    // reliable hue.
    style.ridge.fadeExponent = 0.0; // every row at full opacity
    next();
    next();
    EXPECT_NEAR(hueAt(image, 100, int(frontY)), 0, 3);
    const int back = int(std::floor(backY));
    // The thin back row lies at a fractional height, so the pixel with most ink near it is used
    // for the hue.
    int strongest = back;
    for (int y = back - 2; y <= back + 2; ++y)
        if (alphaAt(image, 100, y) > alphaAt(image, 100, strongest))
            strongest = y;
    EXPECT_NEAR(hueAt(image, 100, strongest), 300, 3);
    EXPECT_GT(alphaAt(image, 100, strongest), 100);
}

TEST_F(RidgeRendererTest, ResetEmptiesTheHistory)
{
    next();
    next();
    next();
    renderer.reset();
    again(); // the same index counts as new after a reset
    EXPECT_EQ(inkRunsInColumn(image, 100), 1);
}
