/*
 * Reorders pixels between QImage's 32-bit ARGB values and the R, G, B, A bytes of a texture. Both
 * directions handle premultiplied ARGB32 in a plain loop and leave other formats to Qt.
 */
#include "GpuImage.h"

#include <QImage>
#include <QPainter>

namespace quilvaron {

bool copyReadback(const QByteArray& rgba, QSize pixelSize, QImage& target)
{
    // A 100 by 50 target needs at least 20000 bytes; any beyond that are ignored.
    if (target.isNull() || pixelSize != target.size()
        || rgba.size() < qsizetype(pixelSize.width()) * pixelSize.height() * 4)
        return false;

    const int width = pixelSize.width();
    const auto* in = reinterpret_cast<const uchar*>(rgba.constData());
    if (target.format() == QImage::Format_ARGB32_Premultiplied) {
        // The usual target: swap the bytes into place, no painter, no copy.
        for (int y = 0; y < target.height(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(target.scanLine(y));
            for (int x = 0; x < width; ++x, in += 4)
                out[x] = qRgba(in[0], in[1], in[2], in[3]);
        }
        return true;
    }

    // Wraps the bytes without copying them, so rgba has to outlive this image.
    const QImage readBack(in, width, pixelSize.height(), width * 4, QImage::Format_RGBA8888_Premultiplied);
    // Pixel for pixel, whatever scale the target carries.
    const qreal scale = target.devicePixelRatio();
    target.setDevicePixelRatio(1.0);
    {
        QPainter painter(&target);
        // The default mode would blend translucent pixels over the old content instead of
        // replacing it.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(0, 0, readBack);
    }
    target.setDevicePixelRatio(scale);
    return true;
}

void copyForUpload(const QImage& image, QImage& out)
{
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        out = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        return;
    }
    // A fitting buffer is kept, and the loop below overwrites all of it.
    if (out.size() != image.size() || out.format() != QImage::Format_RGBA8888_Premultiplied)
        out = QImage(image.size(), QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* to = out.scanLine(y);
        for (int x = 0; x < image.width(); ++x, to += 4) {
            const QRgb pixel = in[x];
            // The pixel 0x80402010 is written as the bytes 40 20 10 80, whatever the machine's
            // byte order.
            to[0] = uchar(qRed(pixel));
            to[1] = uchar(qGreen(pixel));
            to[2] = uchar(qBlue(pixel));
            to[3] = uchar(qAlpha(pixel));
        }
    }
}

} // namespace quilvaron
