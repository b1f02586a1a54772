/*
 * Pairs pixels with a size in points, deriving the size when none is given.
 */
#include "appkit/NSImage.h"

namespace quilvaron::appkit {

NSImage::NSImage(QImage pixels, NSSize sizePt) : pixels_(std::move(pixels)), size_(sizePt)
{
    // Pixels of 100 by 50 at ratio 2 become 50 by 25 points. A null image keeps the zero size.
    if (size_ == NSZeroSize && !pixels_.isNull())
        size_ = NSMakeSize(pixels_.width() / pixels_.devicePixelRatio(), pixels_.height() / pixels_.devicePixelRatio());
}

std::shared_ptr<NSImage> NSImage::copy() const
{
    return std::make_shared<NSImage>(pixels_, size_);
}

} // namespace quilvaron::appkit
