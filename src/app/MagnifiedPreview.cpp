/*
 * Shows an image enlarged by a whole factor and keeps the repainting small. setImage lays the new
 * image over the dark ground in one of two buffers, compares it with the other, magnifies the
 * parts that differ into a kept picture and asks for a repaint of just those. paintEvent then
 * copies from that picture and does no scaling. A change of size or factor skips the comparison
 * and rebuilds the whole picture.
 */
#include "MagnifiedPreview.h"

#include "PixelBlend.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace quilvaron {
namespace {

const QColor groundColour(0x10, 0x10, 0x14);
constexpr qreal cornerRadius = 6;
// Changes are looked for in columns of this many pixels: a bar that moves
// repaints its own column, not the width of the picture.
constexpr int tileWidth = 16;

} // namespace

MagnifiedPreview::MagnifiedPreview(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted here, so the window need not fill in under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MagnifiedPreview::ground(const QImage& image)
{
    QImage& out = grounded[front];
    if (out.size() != image.size())
        out = QImage(image.size(), QImage::Format_RGB32);
    // Other formats go through QPainter, which converts and blends them; the loop below can read
    // premultiplied pixels directly.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        out.fill(groundColour);
        QPainter painter(&out);
        painter.drawImage(0, 0, image);
        return;
    }
    // Source over the ground, pixel by pixel, as the painter does it.
    const QRgb under = groundColour.rgb();
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = from[x];
            // Zero is fully transparent, so the ground shows unchanged. An opaque pixel is copied.
            // Otherwise the ground is weighted by what alpha leaves over: 127 of 255 for an alpha
            // of 128. The pixel's own channels are already multiplied.
            if (pixel == 0)
                to[x] = under;
            else if (qAlpha(pixel) == 255)
                to[x] = pixel;
            else
                to[x] = 0xff000000u | (pixel + scaleChannels(under, 255u - qAlpha(pixel)));
        }
    }
}

QRegion MagnifiedPreview::changedArea() const
{
    const QImage& now = grounded[front];
    const QImage& before = grounded[1 - front];
    // With no earlier picture of this size, as for the first image, the whole of it counts as
    // changed.
    if (before.size() != now.size())
        return QRegion(now.rect());
    // Rounded up so that a narrow last column is covered: a width of 40 gives 3 columns of 16, 16
    // and 8 pixels.
    const int tiles = (now.width() + tileWidth - 1) / tileWidth;
    std::vector<std::pair<int, int>> rows(std::size_t(tiles), {-1, -1}); // first and last changed row
    const std::size_t rowBytes = std::size_t(now.width()) * sizeof(QRgb);
    for (int y = 0; y < now.height(); ++y) {
        const uchar* a = now.constScanLine(y);
        const uchar* b = before.constScanLine(y);
        // Comparing the full row first makes unchanged rows cheap; the columns are looked at only
        // in a row that differs.
        if (std::memcmp(a, b, rowBytes) == 0)
            continue;
        for (int tile = 0; tile < tiles; ++tile) {
            const int left = tile * tileWidth;
            const std::size_t bytes = std::size_t(std::min(tileWidth, now.width() - left)) * sizeof(QRgb);
            if (std::memcmp(a + left * sizeof(QRgb), b + left * sizeof(QRgb), bytes) == 0)
                continue;
            auto& [top, bottom] = rows[std::size_t(tile)];
            // Each column keeps a single span, so unchanged rows between two changes are included:
            // changes in rows 2 and 9 give one rectangle 8 rows high.
            if (top < 0)
                top = y;
            bottom = y;
        }
    }
    QRegion changed;
    for (int tile = 0; tile < tiles; ++tile) {
        const auto [top, bottom] = rows[std::size_t(tile)];
        if (top >= 0) {
            const int left = tile * tileWidth;
            changed += QRect(left, top, std::min(tileWidth, now.width() - left), bottom - top + 1);
        }
    }
    return changed;
}

// Widens each source row once, then copies the finished row for the remaining factor - 1 lines.
// The area is in source pixels: with a factor of 4, source column 16 starts at magnified column
// 64.
void MagnifiedPreview::magnify(const QRect& area)
{
    const QImage& from = grounded[front];
    const std::size_t rowBytes = std::size_t(area.width()) * std::size_t(factor) * sizeof(QRgb);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* pixels = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        auto* first = reinterpret_cast<QRgb*>(magnified.scanLine(y * factor)) + area.left() * factor;
        QRgb* to = first;
        for (int x = area.left(); x <= area.right(); ++x)
            to = std::fill_n(to, factor, pixels[x]);
        for (int repeat = 1; repeat < factor; ++repeat)
            std::memcpy(reinterpret_cast<QRgb*>(magnified.scanLine(y * factor + repeat)) + area.left() * factor, first,
                        rowBytes);
    }
}

void MagnifiedPreview::setImage(const QImage& image, int newFactor)
{
    // Swapping before drawing leaves the previous picture untouched in the other buffer, where
    // changedArea needs it.
    front = 1 - front;
    ground(image);

    const QSize size = image.size() * newFactor;
    // The size alone is not enough: 10 x 10 at factor 4 and 20 x 20 at factor 2 are both 40 x 40,
    // but need different pixels.
    if (size != shown || newFactor != factor) {
        factor = newFactor;
        shown = size;
        magnified = QImage(size, QImage::Format_RGB32);
        magnify(grounded[front].rect());
        updateGeometry();
        update();
        return;
    }
    const QRegion changed = changedArea();
    QRegion repaint;
    // Changed areas are in source pixels and the repaint is in widget coordinates, so each is
    // scaled and moved to the picture's corner. At factor 4, a 16 x 8 area at (16, 2) becomes 64 x
    // 32 at (64, 8) within the picture.
    const QPoint at = imageRect().topLeft();
    for (const QRect& r : changed) {
        magnify(r);
        repaint += QRect(at + r.topLeft() * factor, r.size() * factor);
    }
    if (!repaint.isEmpty())
        update(repaint);
}

QRect MagnifiedPreview::imageRect() const
{
    QRect r(QPoint(0, 0), shown);
    r.moveCenter(rect().center());
    return r;
}

QSize MagnifiedPreview::sizeHint() const
{
    return shown;
}

QSize MagnifiedPreview::minimumSizeHint() const
{
    return shown;
}

void MagnifiedPreview::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect target = imageRect();
    const QRegion region = event->region();
    // The surround is drawn only when the repaint reaches beyond the picture. The updates setImage
    // asks for after a partial change lie inside it and skip this.
    if (!target.contains(region.boundingRect())) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(groundColour);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (magnified.isNull())
        return;
    // The picture is opaque: each part is copied as it is, over nothing.
    for (const QRect& r : region & target)
        painter.drawImage(r.topLeft(), magnified, r.translated(-target.topLeft()));
}

} // namespace quilvaron
