#pragma once

// Control and inspection of the Core Animation and Core Graphics stand-in, for
// tests and development runs: make creation fail, count live objects, look at
// what an image or a layer shows. The display links run on the run loop's
// clock, which foundation/FoundationModel.h drives.

#include "quartz/CALayer.h"
#include "quartz/CGImage.h"

#include <QImage>

namespace quilvaron::quartz {

class QuartzModel {
public:
    // Everything back to normal: creation succeeds, counters of created objects at 0.
    static void reset();

    static void setDataProviderCreationFails(bool fails);
    static void setImageCreationFails(bool fails);
    // Without display links, CADisplayLink::displayLinkWithTarget (and a view's) gives null.
    static void setDisplayLinksAvailable(bool available);

    static int liveDataProviders();
    static int liveImages();
    static int createdImages();
    static int liveColorSpaces();

    // The image's pixels, read in place from its provider's bytes (no copy).
    static QImage pixelsOf(const CGImageRef& image);
    // The bytes a provider reads.
    static const void* bytesOf(const CGDataProviderRef& provider);
    // What the layer shows now (its bounds, sublayers included), at scale pixels per point.
    static QImage render(const CALayer& layer, double scale = 1.0);
};

} // namespace quilvaron::quartz
