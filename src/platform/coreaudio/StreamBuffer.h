#pragma once

#include "coreaudio/SampleFeed.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace quilvaron::coreaudio {

// Interleaved float frames from one producer (a sound server's callback
// thread) to one consumer (a device's IO thread), without a lock. The reader
// keeps at most a few of its buffers of delay: when more has piled up (the
// IO thread was late), it skips ahead to the newest audio. A full buffer
// drops what does not fit.
class StreamBuffer final : public SampleFeed {
public:
    StreamBuffer(UInt32 channels, std::size_t capacityFrames);

    UInt32 channels() const { return channelCount; }
    // Producer side.
    void write(const float* frames, std::size_t count);

    // Consumer side (SampleFeed). Adds the frames of a second buffer on top,
    // so that one feed can mix several streams.
    void readAdd(float* out, UInt32 frames, UInt32 channels) override;

    std::size_t availableFrames() const;

private:
    const UInt32 channelCount;
    const std::size_t capacity; // frames
    std::unique_ptr<float[]> samples;
    alignas(64) std::atomic<std::size_t> writeFrame{0};
    alignas(64) std::atomic<std::size_t> readFrame{0};
};

// Several streams heard as one: their frames added.
class MixedFeed final : public SampleFeed {
public:
    explicit MixedFeed(std::vector<std::shared_ptr<SampleFeed>> parts);
    void readAdd(float* out, UInt32 frames, UInt32 channels) override;

private:
    const std::vector<std::shared_ptr<SampleFeed>> parts;
};

} // namespace quilvaron::coreaudio
