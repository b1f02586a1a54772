#pragma once

// Shows frames as the contents of a Core Animation layer without copying their
// pixels; both macOS surfaces present through it.
//
// It keeps the last two presented images (the one on screen and the one
// before it), so that the bytes a layer reads stay alive while the caller
// draws into its other image. The status item presents into its view's own
// layer; the notch panel presents into its strip layer and passes the strip's
// frame, which is set inside the same transaction before the contents:
//
//     images.present(image, *view->stripLayer(), devicePixelRatio(), stripFrame);
//
// GUI thread only.

#include "quartz/CGColorSpace.h"
#include "quartz/CGGeometry.h"

#include <QImage>

#include <optional>

namespace quilvaron {

namespace quartz {
class CALayer;
}

class LayerImagePresenter {
public:
    // Makes the sRGB colour space every presented image uses.
    LayerImagePresenter();
    // Releases the colour space and both images.
    ~LayerImagePresenter();
    LayerImagePresenter(const LayerImagePresenter&) = delete;
    LayerImagePresenter& operator=(const LayerImagePresenter&) = delete;

    // Keeps image (ARGB32 premultiplied) in the next slot and makes it the
    // layer's contents at contentsScale, animations off; frame, when given, is
    // set on the layer first. False, with nothing changed, for a null image;
    // false as well when the bytes could not be wrapped (the frame is skipped).
    bool present(const QImage& image, quartz::CALayer& layer, double contentsScale,
                 const std::optional<quartz::CGRect>& frame = std::nullopt);

    // The two slots and which of them the next present fills.
    const QImage& slot(int index) const { return slots_[index & 1]; }
    int front() const { return front_; }
    const quartz::CGColorSpaceRef& colorSpace() const { return colorSpace_; }

private:
    quartz::CGColorSpaceRef colorSpace_;
    QImage slots_[2];
    int front_ = 0;
};

} // namespace quilvaron
