#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QImage>

namespace quilvaron::appkit {

// A picture with a size in points. Copies share the pixels but have sizes of
// their own.
class NSImage : public NSObject {
public:
    // Pixels shown at sizePt; an empty size means one point per pixel.
    explicit NSImage(QImage pixels, NSSize sizePt = NSZeroSize) : pixels_(std::move(pixels)), size_(sizePt)
    {
        if (size_ == NSZeroSize && !pixels_.isNull())
            size_ = NSMakeSize(pixels_.width() / pixels_.devicePixelRatio(), pixels_.height() / pixels_.devicePixelRatio());
    }

    NSSize size() const { return size_; }
    void setSize(NSSize size) { size_ = size; }
    std::shared_ptr<NSImage> copy() const { return std::make_shared<NSImage>(pixels_, size_); }

    // The pixels (stand-in: how the picture is drawn).
    QImage qImage() const { return pixels_; }

private:
    QImage pixels_;
    NSSize size_;
};

} // namespace quilvaron::appkit
