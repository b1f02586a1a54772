#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

namespace quilvaron::test {

// Premultiplied alpha of one pixel, 0..255.
int alphaAt(const QImage& image, int x, int y);

// Rows of a column whose alpha is above the threshold.
int rowsAbove(const QImage& image, int column, int threshold);

// Alpha-weighted mean of the pixel centres' y in a column; -1 when empty.
double alphaCentreY(const QImage& image, int column);

// True when any pixel inside the rectangle has some alpha.
bool hasInk(const QImage& image, const QRect& area);

// Hue in degrees of an unpremultiplied pixel colour.
double hueAt(const QImage& image, int x, int y);

// Runs of neighbouring pixels with some alpha along one row, or down one
// column.
int inkRunsInRow(const QImage& image, int row);
int inkRunsInColumn(const QImage& image, int column);

// The colour a two-stop gradient from `from` to `to` has at t in 0..1.
QColor between(const QColor& from, const QColor& to, double t);

// The largest difference of one channel, unpremultiplied, alpha included.
int channelDistance(const QColor& a, const QColor& b);

// Runs of neighbouring pixels with some alpha along one row, or down one
// column.
int inkRunsInRow(const QImage& image, int row);
int inkRunsInColumn(const QImage& image, int column);

// The colour a two-stop gradient from `from` to `to` has at t in 0..1.
QColor between(const QColor& from, const QColor& to, double t);

// The largest difference of one premultiplied channel between two images of
// the same size.
int largestChannelDifference(const QImage& a, const QImage& b);

} // namespace quilvaron::test
