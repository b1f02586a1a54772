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
    explicit NSImage(QImage pixels, NSSize sizePt = NSZeroSize);

    NSSize size() const { return size_; }
    void setSize(NSSize size) { size_ = size; }
    std::shared_ptr<NSImage> copy() const;

    // The pixels (stand-in: how the picture is drawn).
    QImage qImage() const { return pixels_; }

private:
    QImage pixels_;
    NSSize size_;
};

} // namespace quilvaron::appkit
