/*
 * Fills rounded rectangles into small transparent images and checks the antialiased result, mostly
 * by comparing the sum of all alphas with the area known from geometry. Single pixels are read
 * where an edge, a blend or a colour table has an exact expected value. Several tests reuse one
 * filler for many shapes, so whatever it keeps between calls must not change a later shape.
 */
#include "CoverageFiller.h"
#include "ImageProbe.h"

#include <QImage>
#include <QRectF>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using quilvaron::CoverageFiller;
using namespace quilvaron::test;

namespace {

QImage blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Equals the shape's area in pixels only for opaque paint at opacity 1 on a blank image;
// overlapping shapes count once where they are opaque.
double coveredArea(const QImage& image)
{
    double sum = 0.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += alphaAt(image, x, y);
    return sum / 255.0;
}

CoverageFiller::Paint white()
{
    CoverageFiller::Paint paint;
    paint.solid = 0xffffffffu;
    return paint;
}

void fillCircle(CoverageFiller& filler, QImage& image, QPointF centre, double radius, double opacity = 1.0)
{
    filler.fillRoundedRect(image, QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), radius,
                           radius, white(), opacity);
}

} // namespace

// Shapes are placed on a 1/32 px grid, which may move an edge by 1/64 px.
constexpr double placement = 1.0 / 64;

TEST(CoverageFiller, ACircleCoversItsArea)
{
    CoverageFiller filler;
    for (const double radius : {1.0, 2.85, 5.3, 9.0}) {
        SCOPED_TRACE(radius);
        QImage image = blank(48, 32);
        fillCircle(filler, image, QPointF(20.37, 15.81), radius);
        // The first term allows two edges of length 2 * radius to be off by 1/64 px each. For
        // radius 2.85 the area is about 25.52 and the whole tolerance about 0.21.
        EXPECT_NEAR(coveredArea(image), std::numbers::pi * radius * radius,
                    2 * radius * 2 * placement + 0.002 * radius * radius + 0.02);
    }
}

TEST(CoverageFiller, StraightEdgesCoverTheirPixelsExactly)
{
    CoverageFiller filler;
    QImage image = blank(12, 12);
    // The edges lie on quarter pixels, which the 1/32 grid holds exactly. The shape spans x 2.25
    // to 5.5 and y 3.5 to 8.5, so column 2 is covered by 0.75, column 5 by 0.5, and rows 3 and 8
    // by 0.5.
    filler.fillRoundedRect(image, QRectF(2.25, 3.5, 3.25, 5.0), 0.0, 0.0, white(), 1.0);
    EXPECT_NEAR(alphaAt(image, 2, 5), 0.75 * 255, 1.5);
    EXPECT_EQ(alphaAt(image, 3, 5), 255);
    EXPECT_NEAR(alphaAt(image, 5, 5), 0.5 * 255, 1.5);
    EXPECT_NEAR(alphaAt(image, 3, 3), 0.5 * 255, 1.5);
    EXPECT_NEAR(alphaAt(image, 2, 8), 0.75 * 0.5 * 255, 1.5);
    EXPECT_EQ(alphaAt(image, 6, 5), 0);
    EXPECT_NEAR(coveredArea(image), 3.25 * 5.0, 0.02);
}

TEST(CoverageFiller, ShapesReachingPastTheImageAreClipped)
{
    CoverageFiller filler;
    QImage image = blank(10, 8);
    filler.fillRoundedRect(image, QRectF(-3.3, -2.7, 16.0, 14.0), 1.5, 1.5, white(), 1.0);
    EXPECT_NEAR(coveredArea(image), 80.0, 0.05);
    QImage corner = blank(10, 8);
    // A quarter of the circle is inside the image: 16 pi / 4 = 4 pi. The two later circles miss
    // the image altogether and must add nothing.
    fillCircle(filler, corner, QPointF(0.0, 0.0), 4.0);
    EXPECT_NEAR(coveredArea(corner), std::numbers::pi * 4.0, 0.2);
    fillCircle(filler, corner, QPointF(-40.0, 3.0), 4.0);
    fillCircle(filler, corner, QPointF(50.0, 90.0), 4.0);
    EXPECT_NEAR(coveredArea(corner), std::numbers::pi * 4.0, 0.2);
}

TEST(CoverageFiller, OpacityScalesCoverageAndLayersBlendOver)
{
    CoverageFiller filler;
    QImage image = blank(8, 8);
    filler.fillRoundedRect(image, QRectF(0, 0, 8, 8), 0, 0, white(), 0.5);
    EXPECT_NEAR(alphaAt(image, 4, 4), 128, 1);
    filler.fillRoundedRect(image, QRectF(0, 0, 8, 8), 0, 0, white(), 0.5);
    // The second layer covers half of what was still open: 128 + 127 / 2 is about 191.
    EXPECT_NEAR(alphaAt(image, 4, 4), 191, 1);

    CoverageFiller::Paint red;
    red.solid = qRgba(255, 0, 0, 255);
    filler.fillRoundedRect(image, QRectF(0, 0, 8, 8), 0, 0, red, 1.0);
    EXPECT_EQ(image.pixel(4, 4), qRgba(255, 0, 0, 255));
}

TEST(CoverageFiller, ColoursComeFromTheRowOrColumnTable)
{
    CoverageFiller filler;
    QImage image = blank(4, 3);
    // One entry per image row, as the column table below has one per image column. The shape
    // starts at 0, 0, so the entry index equals the pixel's row.
    const QRgb rows[3] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    CoverageFiller::Paint byRow;
    byRow.byRow = rows;
    filler.fillRoundedRect(image, QRectF(0, 0, 4, 3), 0, 0, byRow, 1.0);
    EXPECT_EQ(image.pixel(2, 1), qRgb(0, 255, 0));

    const QRgb columns[4] = {qRgb(1, 1, 1), qRgb(2, 2, 2), qRgb(3, 3, 3), qRgb(4, 4, 4)};
    CoverageFiller::Paint byColumn;
    byColumn.byColumn = columns;
    filler.fillRoundedRect(image, QRectF(0, 0, 4, 3), 0, 0, byColumn, 1.0);
    EXPECT_EQ(image.pixel(3, 2), qRgb(4, 4, 4));
}

TEST(CoverageFiller, KeepsDrawingRightWhenManyPlacementsWereSeen)
{
    // More sub-pixel placements and sizes than it keeps at once.
    CoverageFiller filler;
    QImage image = blank(32, 32);
    // 97, 89 and 5 share no factor, so no combination of x, y and radius repeats within the 12000
    // rounds, before snapping to the grid.
    for (int i = 0; i < 12000; ++i)
        fillCircle(filler, image, QPointF(10.0 + (i % 97) / 97.0, 10.0 + (i % 89) / 89.0), 2.0 + (i % 5) * 0.5);
    // The first image is full of overlapping circles, so the area needs a new one; the filler
    // stays the same, with all it has kept.
    QImage fresh = blank(32, 32);
    fillCircle(filler, fresh, QPointF(16.4, 15.2), 3.0);
    EXPECT_NEAR(coveredArea(fresh), std::numbers::pi * 9.0, 6 * 2 * placement + 0.04);
}

TEST(CoverageFiller, NonsenseShapesDrawNothing)
{
    CoverageFiller filler;
    QImage image = blank(16, 16);
    const double nan = std::nan("");
    filler.fillRoundedRect(image, QRectF(nan, 2, 4, 4), 1, 1, white(), 1.0);
    filler.fillRoundedRect(image, QRectF(2, 2, nan, 4), 1, 1, white(), 1.0);
    filler.fillRoundedRect(image, QRectF(2, 2, -4, 4), 1, 1, white(), 1.0);
    filler.fillRoundedRect(image, QRectF(2, 2, 4, 4), 1, 1, white(), nan);
    filler.fillRoundedRect(image, QRectF(-1e12, 2, 2e12, 4), 1, 1, white(), 1.0);
    // This circle and the wide band before it would cover pixels of the image if clipped. Sizes
    // this large are refused instead, unlike the slightly overhanging shapes that are clipped.
    filler.fillRoundedRect(image, QRectF(-1e5, -1e5, 2e5, 2e5), 1e5, 1e5, white(), 1.0);
    EXPECT_EQ(coveredArea(image), 0.0);

    // A radius that is not a number gives square corners.
    filler.fillRoundedRect(image, QRectF(2, 2, 4, 4), nan, nan, white(), 1.0);
    // Square corners give the full 4 * 4; a radius of 1 would lose 4 - pi, about 0.86.
    EXPECT_NEAR(coveredArea(image), 16.0, 0.02);
}
