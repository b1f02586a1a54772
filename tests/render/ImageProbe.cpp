/*
 * Drawn images are turned into numbers a test can compare: ink counts and positions, hues, and
 * distances between colours or whole images. Most probes read alpha through alphaAt and treat a
 * value above zero as ink; the run counters share one template for rows and columns.
 */
#include "ImageProbe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace quilvaron::test {

int alphaAt(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y));
}

int rowsAbove(const QImage& image, int column, int threshold)
{
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += alphaAt(image, column, y) > threshold ? 1 : 0;
    return rows;
}

double alphaCentreY(const QImage& image, int column)
{
    double weight = 0.0;
    double moment = 0.0;
    for (int y = 0; y < image.height(); ++y) {
        const int alpha = alphaAt(image, column, y);
        weight += alpha;
        // Weighting by pixel centres makes ink spread evenly over rows 10 and 11 give (10.5 +
        // 11.5) / 2 = 11.0, the edge between them.
        moment += alpha * (y + 0.5);
    }
    return weight > 0.0 ? moment / weight : -1.0;
}

bool hasInk(const QImage& image, const QRect& area)
{
    // Clipping keeps the reads inside the image. The right and bottom of a QRect are inclusive,
    // hence the <= in the loops, and an empty overlap runs no step.
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (alphaAt(image, x, y) > 0)
                return true;
    return false;
}

double hueAt(const QImage& image, int x, int y)
{
    // Qt gives a hue of -1 to greys, so a colourless pixel yields -360 here.
    return image.pixelColor(x, y).hsvHueF() * 360.0;
}

int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

namespace {

// Counts the steps from no ink to ink: 0 1 1 0 1 gives 2. Starting outside lets a run at index 0
// count, and a length of 0 gives 0.
template <typename Inked>
int runs(int length, Inked inked)
{
    int count = 0;
    bool inside = false;
    for (int i = 0; i < length; ++i) {
        const bool ink = inked(i);
        count += ink && !inside ? 1 : 0;
        inside = ink;
    }
    return count;
}

} // namespace

int inkRunsInRow(const QImage& image, int row)
{
    return runs(image.width(), [&](int x) { return alphaAt(image, x, row) > 0; });
}

int inkRunsInColumn(const QImage& image, int column)
{
    return runs(image.height(), [&](int y) { return alphaAt(image, column, y) > 0; });
}

QColor between(const QColor& from, const QColor& to, double t)
{
    // Channels are rounded to the nearest step, so 0 to 255 at t = 0.5 gives 128. The alphas of
    // both ends are ignored and the result is opaque.
    auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

int largestChannelDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        // The stored words are read directly, so both images need a 32-bit format with 8-bit
        // channels.
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            for (int shift = 0; shift < 32; shift += 8)
                largest = std::max(largest, std::abs(int((pa[x] >> shift) & 0xff) - int((pb[x] >> shift) & 0xff)));
    }
    return largest;
}

} // namespace quilvaron::test
