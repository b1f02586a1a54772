#pragma once

#include "Visualiser.h"

#include <vector>

namespace quilvaron {

// The "lines" look: thin vertical lines centred on the middle of the image,
// spread evenly whatever the number of bands. Each follows a smoothed level
// with its length, its brightness and its whiteness.
class LineRenderer : public Visualiser {
public:
    LineRenderer() = default;

    void render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                QImage& target) override;

private:
    // The smoothed level of each line; restarts from 0 when the count changes.
    std::vector<float> levels;
};

} // namespace quilvaron
