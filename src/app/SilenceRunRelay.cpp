/*
 * Compares each report with the last one passed and counts the repeats withheld since then.
 */
#include "SilenceRunRelay.h"

namespace quilvaron {

bool SilenceRunRelay::pass(int frames)
{
    const bool zero = frames == 0;
    if (passedAny && zero == lastWasZero && ++heldBack < RefreshFrames)
        return false;
    passedAny = true;
    lastWasZero = zero;
    heldBack = 0;
    return true;
}

} // namespace quilvaron
