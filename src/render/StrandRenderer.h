#pragma once

#include "Visualiser.h"

#include <memory>

namespace quilvaron {

// The "strands" look: a bundle of thin ribbons spiralling round a horizontal
// axis, drawn on the shared GPU device offscreen and read back into the
// target. After its first failure it draws nothing for the rest of its life.
class StrandRenderer : public Visualiser {
public:
    StrandRenderer();
    ~StrandRenderer() override;

    StrandRenderer(const StrandRenderer&) = delete;
    StrandRenderer& operator=(const StrandRenderer&) = delete;

    // Whether a GPU device can be made, worked out once per process.
    static bool isAvailable();

    // Replaces every pixel of target; leaves it as it was when nothing could
    // be drawn. The height in points plays no part.
    void render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                QImage& target) override;
    // Restarts the look's clock.
    void reset() override;
    // Freezes the look at a time in seconds; a negative time returns it to
    // its clock.
    void setAnimationTime(double seconds) override;

    // True once the renderer has switched itself off after a GPU failure.
    bool hasFailed() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace quilvaron
