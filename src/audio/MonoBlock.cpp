/*
 * Reduces one audio cycle's input to a mono block and clears its output, using only the caller's
 * buffers and a small pointer array on the stack. The layout is told from the buffer count, and
 * byte sizes become frame counts before any sample is touched.
 */
#include "MonoBlock.h"

#include "SampleFunctions.h"

#include <algorithm>

namespace quilvaron {

using namespace coreaudio;

namespace {

// Sizes the plane pointer array, so a larger maxPlanes cannot overrun it.
constexpr unsigned kPlaneLimit = 64;

} // namespace

unsigned mixInputToMono(const AudioBufferList* input, float* mono, unsigned maxFrames, unsigned maxPlanes)
{
    if (!input || input->numberBuffers == 0)
        return 0;
    if (input->numberBuffers == 1) {
        const AudioBuffer& buffer = input->buffers[0];
        if (!buffer.data)
            return 0;
        const unsigned channels = std::max<unsigned>(buffer.numberChannels, 1);
        // 4096 bytes of two-channel floats are 4096 / 8 = 512 frames; an incomplete last frame is
        // dropped by the division.
        const unsigned frames = std::min<unsigned>(buffer.dataByteSize / (sizeof(float) * channels), maxFrames);
        downmixInterleaved(buffer.data, mono, frames, channels);
        return frames;
    }
    const unsigned planeCount = std::min({input->numberBuffers, maxPlanes, kPlaneLimit});
    const float* planes[kPlaneLimit] = {};
    unsigned frames = std::min<unsigned>(input->buffers[0].dataByteSize / sizeof(float), maxFrames);
    for (unsigned i = 0; i < planeCount; ++i) {
        const AudioBuffer& buffer = input->buffers[i];
        planes[i] = buffer.data;
        // Never read past a plane that is shorter than the first.
        if (buffer.data)
            frames = std::min<unsigned>(frames, buffer.dataByteSize / sizeof(float));
    }
    downmixPlanar(planes, mono, frames, planeCount);
    return frames;
}

void silenceOutput(AudioBufferList* output)
{
    if (!output)
        return;
    for (UInt32 i = 0; i < output->numberBuffers; ++i) {
        AudioBuffer& buffer = output->buffers[i];
        if (buffer.data && buffer.dataByteSize > 0)
            std::fill_n(buffer.data, buffer.dataByteSize / sizeof(float), 0.0f);
    }
}

} // namespace quilvaron
