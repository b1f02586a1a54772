/*
 * Passes audio from one writing thread to one reading thread through a ring of frames. Both
 * positions keep counting up and are reduced to the capacity only when a slot is addressed, so
 * their difference is the fill level. Each side stores only its own position, with release order
 * after it is done with the samples, and loads the other's with acquire.
 */
#include "coreaudio/StreamBuffer.h"

#include <algorithm>

namespace quilvaron::coreaudio {

namespace {

// Delay the reader accepts, in its own buffers, before it skips ahead.
constexpr std::size_t kMaxDelayBuffers = 3;

} // namespace

StreamBuffer::StreamBuffer(UInt32 channels, std::size_t capacityFrames)
    : channelCount(std::max<UInt32>(channels, 1))
    , capacity(std::max<std::size_t>(capacityFrames, 1))
    , samples(std::make_unique<float[]>(capacity * channelCount))
{
}

void StreamBuffer::write(const float* frames, std::size_t count)
{
    const std::size_t head = writeFrame.load(std::memory_order_relaxed);
    const std::size_t tail = readFrame.load(std::memory_order_acquire);
    // With capacity 8, head 10 and tail 4, six frames are unread, so only two more are taken.
    count = std::min(count, capacity - (head - tail));
    for (std::size_t i = 0; i < count; ++i) {
        float* to = samples.get() + ((head + i) % capacity) * channelCount;
        std::copy_n(frames + i * channelCount, channelCount, to);
    }
    writeFrame.store(head + count, std::memory_order_release);
}

std::size_t StreamBuffer::availableFrames() const
{
    return writeFrame.load(std::memory_order_acquire) - readFrame.load(std::memory_order_acquire);
}

void StreamBuffer::readAdd(float* out, UInt32 frames, UInt32 channels)
{
    const std::size_t head = writeFrame.load(std::memory_order_acquire);
    std::size_t tail = readFrame.load(std::memory_order_relaxed);
    // Asked for 512 frames with 2000 waiting, more than 1536, the reader drops the oldest 1488 and
    // plays the newest 512.
    if (head - tail > kMaxDelayBuffers * std::size_t(frames))
        tail = head - frames;
    const std::size_t count = std::min<std::size_t>(frames, head - tail);
    for (std::size_t i = 0; i < count; ++i) {
        const float* from = samples.get() + ((tail + i) % capacity) * channelCount;
        // The modulo repeats stream channels when the output has more: a mono stream reaches both
        // sides of a stereo output.
        for (UInt32 c = 0; c < channels; ++c)
            out[i * channels + c] += from[c % channelCount];
    }
    readFrame.store(tail + count, std::memory_order_release);
}

MixedFeed::MixedFeed(std::vector<std::shared_ptr<SampleFeed>> parts)
    : parts(std::move(parts))
{
}

void MixedFeed::readAdd(float* out, UInt32 frames, UInt32 channels)
{
    for (const auto& part : parts)
        part->readAdd(out, frames, channels);
}

} // namespace quilvaron::coreaudio
