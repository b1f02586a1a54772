#pragma once

#include "FrameSource.h"
#include "FrameState.h"

namespace quilvaron {

// The frame the benchmark sets, read by the frame loop in place of the DSP
// worker's.
class HeldFrame : public FrameSource {
public:
    bool latestFrame(FrameState& out) const override
    {
        out = frame;
        return true;
    }

    FrameState frame;
};

} // namespace quilvaron
