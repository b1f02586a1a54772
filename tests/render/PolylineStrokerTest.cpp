/*
 * Compares PolylineStroker with geometry worked out by hand and with QPainter's own strokes. Each
 * test fills a Paint with a solid colour or a ramp, strokes onto a transparent image and then
 * reads the alpha or colour back. Since the pictures start empty, summed alpha stands for the area
 * covered, which allows checks of total ink as well as of single pixels. Stroking again onto the
 * same image blends over what is there, so tests that need a clean start take a new blank image.
 */
#include "ImageProbe.h"
#include "PolylineStroker.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

// A new QImage has undefined pixels, so it is cleared before anything is measured on it.
QImage blank(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Round caps and joins are part of the comparison: other pen styles would change the ink at the
// ends and corners and shift the area the stroker is held to.
QImage strokedByQPainter(QSize size, const std::vector<QPointF>& points, double width, QColor colour)
{
    QImage image = blank(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(points.data(), int(points.size()));
    return image;
}

// Alpha added up over the image, in pixels of full coverage.
double inkArea(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += alphaAt(image, x, y) / 255.0;
    return sum;
}

// Walks the size of the first image and reads the second at the same places, so both must be
// equally large. The result is in alpha steps from 0 to 255, averaged over empty pixels too.
double meanAlphaDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(alphaAt(a, x, y) - alphaAt(b, x, y));
    return sum / (a.width() * a.height());
}

struct Shape {
    const char* name;
    std::vector<QPointF> points;
};

// Shapes that stress different things: many short segments, sharp corners, a smooth curve and one
// nearly vertical segment. They are laid out for a 182 x 44 image; the last zigzag point, for
// example, lies at x = 4 + 6.3 x 27 = 174.1.
std::vector<Shape> shapes()
{
    std::vector<QPointF> circle;
    for (int k = 0; k <= 180; ++k) {
        // Taking k modulo 180 makes the last point exactly equal to the first, so the circle
        // closes without a rounding gap.
        const double a = 2 * std::numbers::pi * (k % 180) / 180;
        circle.emplace_back(22 + 13.3 * std::cos(a), 22 + 13.3 * std::sin(a));
    }
    std::vector<QPointF> zigzag;
    for (int k = 0; k < 28; ++k)
        zigzag.emplace_back(4 + 6.3 * k, 22 + ((k % 3) - 1) * 9.7 + 0.3 * k);
    std::vector<QPointF> wave;
    for (int k = 0; k < 55; ++k)
        wave.emplace_back(7.5 + 3.1 * k, 30 - 14 * std::sin(0.23 * k) * std::sin(0.05 * k));
    return {{"circle", circle}, {"zigzag", zigzag}, {"wave", wave},
            {"steep", {QPointF(50.2, 2.1), QPointF(52.7, 41.3)}}};
}

} // namespace

TEST(PolylineStroker, DrawsWhatAGeneralPainterDraws)
{
    const QSize size(182, 44);
    for (const Shape& shape : shapes()) {
        for (const double width : {1.16, 1.6, 3.0}) {
            SCOPED_TRACE(std::string(shape.name) + " " + std::to_string(width));
            QImage image = blank(size);
            PolylineStroker stroker;
            PolylineStroker::Paint paint;
            paint.solid = qRgb(255, 255, 255);
            stroker.stroke(image, shape.points.data(), int(shape.points.size()), width, paint, 1.0);
            const QImage reference = strokedByQPainter(size, shape.points, width, Qt::white);
            const double area = inkArea(reference);
            ASSERT_GT(area, 0.0);
            // Total ink may differ by 12 % plus one pixel, the constant keeping the bound usable
            // for small shapes. The mean bound below catches ink of the right amount in the wrong
            // place.
            EXPECT_NEAR(inkArea(image), area, 0.12 * area + 1.0);
            EXPECT_LE(meanAlphaDifference(image, reference), 2.0);
            EXPECT_LE(largestChannelDifference(image, reference), 128) << "edges differ, shapes do not";
        }
    }
}

TEST(PolylineStroker, PensThinnerThanAPixelKeepTheirArea)
{
    // A general painter's thin lines come out fainter than their width;
    // these keep length times width.
    const std::vector<QPointF> line{QPointF(3.2, 4.7), QPointF(40.9, 17.3), QPointF(80.1, 9.9)};
    // The lengths come from the point differences, 40.9 - 3.2 = 37.7 and so on, about 79.6 px in
    // all. At width 0.5 that asks for about 39.8 px of ink, give or take 2.5.
    const double length = std::hypot(37.7, 12.6) + std::hypot(39.2, 7.4);
    for (const double width : {0.2, 0.5, 0.8}) {
        QImage image = blank(QSize(90, 22));
        PolylineStroker stroker;
        PolylineStroker::Paint paint;
        paint.solid = qRgb(255, 255, 255);
        stroker.stroke(image, line.data(), 3, width, paint, 1.0);
        EXPECT_NEAR(inkArea(image), length * width, 0.05 * length * width + 0.5) << width;
    }
}

TEST(PolylineStroker, EachPixelIsBlendedOncePerLine)
{
    // A line folding back on itself covers its pixels twice: at half
    // opacity they still show half the colour, not three quarters.
    const std::vector<QPointF> folded{QPointF(5, 10.5), QPointF(60, 10.5), QPointF(5, 10.5)};
    QImage image = blank(QSize(64, 20));
    PolylineStroker stroker;
    PolylineStroker::Paint paint;
    paint.solid = qRgb(255, 255, 255);
    stroker.stroke(image, folded.data(), 3, 3.0, paint, 0.5);
    // Row 10 has its centre on the line and a 3 px pen covers it fully, so the alpha is 0.5 x 255,
    // about 128. The second call adds half of what is left: 128 + 0.5 x 127, about 191.
    EXPECT_NEAR(alphaAt(image, 30, 10), 128, 1);
    stroker.stroke(image, folded.data(), 3, 3.0, paint, 0.5);
    EXPECT_NEAR(alphaAt(image, 30, 10), 191, 1) << "a second line blends over the first";
}

TEST(PolylineStroker, ARampColoursTheLineAlongItsLength)
{
    // Red rises by one for each entry, so the red value of a pixel tells directly which ramp entry
    // was used.
    std::vector<QRgb> ramp(256);
    for (int i = 0; i < 256; ++i)
        ramp[size_t(i)] = qRgb(i, 0, 255 - i);
    const std::vector<QPointF> line{QPointF(0, 5.5), QPointF(100, 5.5)};
    QImage image = blank(QSize(100, 11));
    PolylineStroker stroker;
    PolylineStroker::Paint paint;
    // The paint is given only the address of the entries, so the vector must outlive the stroke
    // call. The points from and to set where the ramp begins and ends.
    paint.ramp = ramp.data();
    paint.from = line.front();
    paint.to = line.back();
    stroker.stroke(image, line.data(), 2, 3.0, paint, 1.0);
    // The ramp is sampled at the pixel centre: pixel 10 lies at 10.5 of 100, which gives a red of
    // about 26.8.
    EXPECT_NEAR(qRed(image.pixel(10, 5)), 10.5 / 100 * 255, 2);
    EXPECT_NEAR(qRed(image.pixel(90, 5)), 90.5 / 100 * 255, 2);
}

TEST(PolylineStroker, WithoutAntialiasingPixelsAreWhollyInOrOut)
{
    const std::vector<QPointF> line{QPointF(3.2, 4.7), QPointF(40.9, 17.3)};
    QImage image = blank(QSize(44, 22));
    PolylineStroker stroker;
    PolylineStroker::Paint paint;
    paint.solid = qRgb(255, 255, 255);
    stroker.stroke(image, line.data(), 2, 1.2, paint, 1.0, false);
    const QPointF d = line[1] - line[0];
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // Inked exactly where the centre lies within 0.6 px of the line.
            const QPointF p = QPointF(x + 0.5, y + 0.5) - line[0];
            // The clamp keeps the nearest point on the segment. Pixels beyond an end are therefore
            // measured to the end point itself, which describes round caps.
            const double t = std::clamp(QPointF::dotProduct(p, d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            const QPointF e = p - t * d;
            // 0.36 is the square of half the 1.2 px width, which spares a square root.
            const bool inside = QPointF::dotProduct(e, e) < 0.36;
            EXPECT_EQ(alphaAt(image, x, y), inside ? 255 : 0) << x << "," << y;
        }
}

TEST(PolylineStroker, WhatCannotBeDrawnIsLeftAlone)
{
    const std::vector<QPointF> line{QPointF(3, 4), QPointF(40, 17)};
    const std::vector<QPointF> faraway{QPointF(3, 4), QPointF(1e9, 17)};
    const std::vector<QPointF> broken{QPointF(3, 4), QPointF(std::nan(""), 17)};
    PolylineStroker stroker;
    PolylineStroker::Paint paint;
    paint.solid = qRgb(255, 255, 255);
    // One image takes all the rejected calls in turn: no width, no opacity, too few points, a
    // coordinate far out of range and one that is not a number. Ink from a single one of them
    // fails the check at the end.
    QImage image = blank(QSize(44, 22));
    stroker.stroke(image, line.data(), 2, 0.0, paint, 1.0);
    stroker.stroke(image, line.data(), 2, 1.0, paint, 0.0);
    stroker.stroke(image, line.data(), 0, 1.0, paint, 1.0);
    stroker.stroke(image, line.data(), 1, 1.0, paint, 1.0); // a single point is no line
    stroker.stroke(image, faraway.data(), 2, 1.0, paint, 1.0);
    stroker.stroke(image, broken.data(), 2, 1.0, paint, 1.0);
    EXPECT_FALSE(hasInk(image, image.rect()));
    // An image format other than premultiplied ARGB is left untouched as well. The pixel read is
    // one the line crosses: at x = 20.5 it passes y = 4 + 17.5 x 13 / 37, about 10.1.
    QImage other(QSize(44, 22), QImage::Format_RGB32);
    other.fill(Qt::black);
    stroker.stroke(other, line.data(), 2, 1.0, paint, 1.0);
    EXPECT_EQ(other.pixel(20, 10), qRgb(0, 0, 0));
}
