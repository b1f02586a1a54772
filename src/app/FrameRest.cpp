/*
 * Tests one frame for stillness and counts still frames in a row.
 */
#include "FrameRest.h"

#include "FrameState.h"

#include <algorithm>

namespace quilvaron {

bool frameIsAtRest(const FrameState& frame)
{
    if (frame.presence > 0.0f)
        return false;
    // With no bands, presence alone decides.
    const int bands = std::clamp(frame.bandCount, 0, FrameState::MaxBands);
    for (int i = 0; i < bands; ++i) {
        if (frame.levels[i] > 0.001f || frame.peaks[i] > 0.001f)
            return false;
    }
    return true;
}

bool RestCount::note(bool atRest)
{
    if (!atRest) {
        quietFrames = 0;
        return false;
    }
    if (++quietFrames < FramesToSleep)
        return false;
    // In an unbroken rest, the fifth frame returns true, then the tenth, and so on.
    quietFrames = 0;
    return true;
}

} // namespace quilvaron
