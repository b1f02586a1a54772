/*
 * Turns a gradient into a lookup table by letting QPainter fill a strip one pixel thick and
 * copying its pixels out.
 */
#include "GradientTable.h"

#include <QGradient>
#include <QImage>
#include <QPainter>

namespace quilvaron {

void sampleGradient(const QGradient& gradient, int length, Qt::Orientation along, double scale,
                    std::vector<QRgb>& table)
{
    table.clear();
    // Written as a negation so that a NaN scale is refused too; the table is already empty by
    // then.
    if (length < 1 || !(scale > 0.0))
        return;
    const bool horizontal = along == Qt::Horizontal;
    QImage strip(horizontal ? length : 1, horizontal ? 1 : length, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the strip is read.
        QPainter painter(&strip);
        painter.scale(scale, scale);
        // The size is divided by the scale to cover the strip exactly: 300 pixels at scale 2 are
        // filled as 150 units.
        painter.fillRect(QRectF(0.0, 0.0, strip.width() / scale, strip.height() / scale), gradient);
    }
    table.resize(size_t(length));
    for (int i = 0; i < length; ++i)
        table[size_t(i)] = horizontal ? reinterpret_cast<const QRgb*>(strip.constScanLine(0))[i]
                                      : reinterpret_cast<const QRgb*>(strip.constScanLine(i))[0];
}

} // namespace quilvaron
