#pragma once

#include "coreaudio/CoreAudioTypes.h"

namespace quilvaron::coreaudio {

// Audio that comes from outside the model (a sound server's stream) instead
// of a Signal. Read on the IO thread of the one device that consumes it, with
// the model's lock held: it must take no other lock and allocate nothing.
class SampleFeed {
public:
    virtual ~SampleFeed() = default;
    // Adds the next `frames` frames to out (interleaved, `channels` per
    // frame); what has not arrived yet is left as it is.
    virtual void readAdd(float* out, UInt32 frames, UInt32 channels) = 0;
};

} // namespace quilvaron::coreaudio
