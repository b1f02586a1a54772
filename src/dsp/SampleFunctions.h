#pragma once

namespace quilvaron {

// Sample helpers shared by the capture callbacks and the DSP thread: pure
// functions of their arguments that allocate nothing and take no lock.

// out[f] = mean of the channels of interleaved frame f; a plain copy for one
// channel. Nothing for no channels, no frames or a null pointer.
void downmixInterleaved(const float* in, float* out, unsigned frames, unsigned channels);

// out[f] = mean of the planes at f; a null plane is a silent channel that
// still counts in the divisor.
void downmixPlanar(const float* const* planes, float* out, unsigned frames, unsigned channels);

// Replaces not-a-number and infinite samples by +0.
void sanitize(float* samples, unsigned count);

// 10 log10 of the mean square (accumulated in double); -120 for no samples
// or a mean square of at most 1e-12.
float rmsDb(const float* samples, unsigned count);

// True when every sample compares equal to 0 (so -0 counts, NaN does not);
// true for no samples.
bool isExactlyZero(const float* samples, unsigned count);

} // namespace quilvaron
