#pragma once

namespace quilvaron {

// Picks which of the DSP worker's zero-run reports (one per published frame)
// cross to the GUI thread for the audio controller, which acts only on a run
// of zero: a report whose zero-ness differs from the last one passed goes at
// once, and while it stays the same, every RefreshFrames-th report goes, so
// that a controller that has started capture again hears a zero within half
// a second. The rest would wake the GUI thread for nothing. Runs on the DSP
// thread.
class SilenceRunRelay {
public:
    static constexpr int RefreshFrames = 30;

    // True when this report is to be passed on.
    bool pass(int frames);

private:
    bool passedAny = false;
    bool lastWasZero = false;
    int heldBack = 0;
};

} // namespace quilvaron
