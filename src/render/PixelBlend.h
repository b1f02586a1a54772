#pragma once

#include <QRgb>

#include <algorithm>

namespace quilvaron {

// Source-over of a premultiplied colour at a coverage of 0..1 onto a
// premultiplied pixel.
inline QRgb blendOver(QRgb pixel, QRgb colour, float coverage)
{
    const float keep = 1.0f - coverage * float(qAlpha(colour)) / 255.0f;
    auto channel = [&](int shift) {
        const float value = float((colour >> shift) & 0xff) * coverage + float((pixel >> shift) & 0xff) * keep;
        return QRgb(std::min(255, int(value + 0.5f))) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

} // namespace quilvaron
