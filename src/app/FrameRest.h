#pragma once

namespace quilvaron {

struct FrameState;

// Nothing moves: no presence, and no level or peak above 0.001.
bool frameIsAtRest(const FrameState& frame);

// Counts a surface's new frames at rest in a row. The fifth lets its clock
// sleep until audio becomes active again; the count then starts over, and
// any frame that moves starts it over too.
class RestCount {
public:
    static constexpr int FramesToSleep = 5;

    // True when this frame is the one after which the clock may sleep.
    bool note(bool atRest);

private:
    int quietFrames = 0;
};

} // namespace quilvaron
