#pragma once

#include <QRgb>
#include <Qt>

#include <vector>

class QGradient;

namespace quilvaron {

// Samples a gradient the way a painter scaled by `scale` fills pixel centres:
// one premultiplied colour per pixel of a strip `length` pixels long, along
// the rows (Qt::Horizontal) or down a column (Qt::Vertical).
void sampleGradient(const QGradient& gradient, int length, Qt::Orientation along, double scale,
                    std::vector<QRgb>& table);

} // namespace quilvaron
