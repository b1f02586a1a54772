#pragma once

#include "coreaudio/CoreAudioTypes.h"

namespace quilvaron {

// The first part of every capture IO procedure: the cycle's input mixed to
// one mono block. One buffer is interleaved (a channel count of 0 counts as
// one); several are planes, of which the first `maxPlanes` are mixed (a null
// plane is silent but counts in the divisor). At most `maxFrames` frames.
// Returns the frame count: 0 for no input, no buffers, a single buffer
// without data or no frames. Allocates nothing and takes no lock.
unsigned mixInputToMono(const coreaudio::AudioBufferList* input, float* mono, unsigned maxFrames,
                        unsigned maxPlanes);

// Zeroes every output buffer that has data and a non-zero size.
void silenceOutput(coreaudio::AudioBufferList* output);

} // namespace quilvaron
