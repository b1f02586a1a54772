#pragma once

#include "RenderStyle.h"

#include <memory>

class QImage;

namespace quilvaron {

// The bloom: a glow with light rays and a slight colour fringe added to an
// image a look has just drawn, in five offscreen passes on the shared GPU
// device. After its first failure it does nothing for the rest of its life.
class GpuPost {
public:
    GpuPost();
    ~GpuPost();

    GpuPost(const GpuPost&) = delete;
    GpuPost& operator=(const GpuPost&) = delete;

    // Whether a GPU device can be made.
    static bool isAvailable();

    // Adds the glow in place when the group is enabled and the image is at
    // least 4 x 4; the image then holds premultiplied ARGB32. Without the
    // bloom, or when the GPU cannot do it, the image is left as it was.
    void apply(QImage& image, const RenderStyle::Bloom& bloom);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace quilvaron
