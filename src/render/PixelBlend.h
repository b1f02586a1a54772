#pragma once

#include <QRgb>

#include <algorithm>

namespace quilvaron {

// Each channel of a premultiplied pixel times a / 255, rounded as the raster
// painter rounds it.
inline QRgb scaleChannels(QRgb pixel, unsigned a)
{
    unsigned rb = (pixel & 0x00ff00ffu) * a;
    rb = (rb + ((rb >> 8) & 0x00ff00ffu) + 0x00800080u) >> 8;
    unsigned ag = ((pixel >> 8) & 0x00ff00ffu) * a;
    ag = ag + ((ag >> 8) & 0x00ff00ffu) + 0x00800080u;
    return (ag & 0xff00ff00u) | (rb & 0x00ff00ffu);
}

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
