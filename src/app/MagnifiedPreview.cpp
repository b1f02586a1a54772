#include "MagnifiedPreview.h"

#include <QPaintEvent>
#include <QPainter>

namespace quilvaron {
namespace {

const QColor ground(0x10, 0x10, 0x14);
constexpr qreal cornerRadius = 6;

} // namespace

MagnifiedPreview::MagnifiedPreview(QWidget* parent)
    : QWidget(parent)
{
    // Every pixel is painted here, so the window need not fill in under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void MagnifiedPreview::setImage(const QImage& image, int factor)
{
    // An opaque picture is magnified by copying pixels; a translucent one
    // would be blended into the window pixel by pixel, a megabyte a frame.
    if (grounded.size() != image.size())
        grounded = QImage(image.size(), QImage::Format_RGB32);
    grounded.fill(ground);
    QPainter painter(&grounded);
    painter.drawImage(0, 0, image);
    painter.end();

    const QSize size = image.size() * factor;
    if (size != shown) {
        shown = size;
        updateGeometry();
        update();
        return;
    }
    update(imageRect());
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
    if (target.contains(event->rect())) {
        painter.fillRect(event->rect(), ground);
    } else {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (!grounded.isNull())
        painter.drawImage(target, grounded); // no smoothing: every pixel repeated
}

} // namespace quilvaron
