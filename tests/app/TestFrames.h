#pragma once

#include "FrameSource.h"
#include "FrameState.h"

namespace quilvaron::test {

// Frames of the test's own for the controller's frame loop, in place of the
// DSP worker's.
class TestFrames : public FrameSource {
public:
    bool latestFrame(FrameState& out) const override
    {
        if (tornReads)
            return false;
        out = frame;
        return true;
    }

    // The next frame the loop reads: a new index with the given level.
    void publish(float level, float presence = 0.0f)
    {
        ++frame.frameIndex;
        frame.presence = presence;
        for (int i = 0; i < frame.bandCount; ++i)
            frame.levels[i] = frame.peaks[i] = level;
    }

    FrameState frame;
    // Every read fails, as when the worker keeps writing.
    bool tornReads = false;
};

} // namespace quilvaron::test
