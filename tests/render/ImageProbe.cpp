#include "ImageProbe.h"

#include <algorithm>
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
        moment += alpha * (y + 0.5);
    }
    return weight > 0.0 ? moment / weight : -1.0;
}

bool hasInk(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (alphaAt(image, x, y) > 0)
                return true;
    return false;
}

double hueAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).hsvHueF() * 360.0;
}

int channelDistance(const QColor& a, const QColor& b)
{
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue()),
                     std::abs(a.alpha() - b.alpha())});
}

} // namespace quilvaron::test
