#pragma once

#include "coreaudio/SampleFeed.h"

#include <array>
#include <atomic>
#include <cstddef>

namespace quilvaron::coreaudio {

// A stream's level instead of its waveform: one peak per channel for every
// `framesPerPeak` frames (a sound server's peak-detecting stream at a low
// rate), heard as frames that hold, per channel, the RMS of a sine with that
// peak. A level meter that takes the RMS of what it hears so reads a tone's
// level exactly; a louder crest than a sine's reads higher than its RMS.
// One producer, one consumer, no lock; what has not arrived is left as it
// is, as with a StreamBuffer, and a reader that has fallen behind skips to
// the newest peaks.
class LevelFeed final : public SampleFeed {
public:
    static constexpr UInt32 MaxChannels = 2;

    LevelFeed(UInt32 channels, std::size_t framesPerPeak);

    UInt32 channels() const { return channelCount; }
    // Producer side: interleaved peaks, `channels()` per entry.
    void write(const float* values, std::size_t count);

    // Consumer side (SampleFeed).
    void readAdd(float* out, UInt32 frames, UInt32 channels) override;

private:
    using Peak = std::array<float, MaxChannels>;
    static constexpr std::size_t Capacity = 64;

    bool take();

    const UInt32 channelCount;
    const std::size_t span; // frames one peak stands for
    std::array<Peak, Capacity> ring{};
    alignas(64) std::atomic<std::size_t> written{0};
    alignas(64) std::atomic<std::size_t> taken{0};
    // The consumer's own: the level it holds and for how many frames more.
    Peak holding{};
    std::size_t left = 0;
};

} // namespace quilvaron::coreaudio
