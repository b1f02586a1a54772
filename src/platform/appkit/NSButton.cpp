/*
 * Draws a button's image and title side by side as one centred group, using the painter of the
 * current graphics context. The setters store the new content and ask for a repaint; drawRect
 * measures everything afresh each time, so no layout is kept between calls.
 */
#include "appkit/NSButton.h"

#include "appkit/NSFont.h"
#include "appkit/NSGraphicsContext.h"
#include "appkit/NSImage.h"

#include <QFontMetricsF>
#include <QPainter>

namespace quilvaron::appkit {
namespace {

constexpr CGFloat kGap = 2.0;

QFont titleFont()
{
    return NSFont::systemFontOfSize(NSFont::systemFontSize())->qFont();
}

} // namespace

void NSButton::setImage(const std::shared_ptr<NSImage>& image)
{
    image_ = image;
    update();
}

void NSButton::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void NSButton::drawRect(const NSRect&)
{
    auto context = NSGraphicsContext::currentContext();
    QPainter* painter = context ? context->painter() : nullptr;
    // Without a current context there is nothing to draw into, so a call outside a drawing scope
    // does nothing.
    if (!painter)
        return;
    const NSRect b = bounds();
    const QFont font = titleFont();
    const CGFloat textWidth = title_.isEmpty() ? 0 : QFontMetricsF(font).horizontalAdvance(title_);
    const CGFloat imageWidth = image_ ? image_->size().width : 0;
    // The gap counts only when both parts show. In bounds 100 wide, an image of 18 and a title of
    // 40 make 60, so the image starts at 20 and the title at 40. Content wider than the bounds
    // gives a negative x and overhangs both sides equally.
    const CGFloat contentWidth = imageWidth + textWidth + (image_ && textWidth > 0 ? kGap : 0);
    CGFloat x = (b.size.width - contentWidth) / 2;
    // The control is flipped: y grows downwards, as the painter's does.
    if (image_) {
        const NSSize size = image_->size();
        painter->drawImage(QRectF(x, (b.size.height - size.height) / 2, size.width, size.height), image_->qImage());
        x += imageWidth + kGap;
    }
    if (!title_.isEmpty()) {
        painter->setFont(font);
        painter->setPen(QColor(0, 0, 0, 217));
        // One point more than the measured advance leaves room for rounding.
        painter->drawText(QRectF(x, 0, textWidth + 1, b.size.height), Qt::AlignVCenter | Qt::AlignLeft, title_);
    }
}

} // namespace quilvaron::appkit
