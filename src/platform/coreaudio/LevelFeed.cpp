/*
 * Carries level peaks from one producer to one consumer through a fixed ring and plays each back
 * as a level held for span frames. write copies peaks in and publishes them by moving written;
 * readAdd fetches them one at a time through take, which moves taken. Both indices only grow and
 * are reduced modulo Capacity on access, so their difference is the number of peaks waiting.
 */
#include "coreaudio/LevelFeed.h"

#include <algorithm>
#include <numbers>

namespace quilvaron::coreaudio {

namespace {

// Peaks a reader may have waiting beyond what its read needs before it skips
// ahead: each stands for tens of milliseconds.
constexpr std::size_t kSlackPeaks = 2;
constexpr float kSineRmsOfPeak = float(std::numbers::sqrt2 / 2.0);

} // namespace

LevelFeed::LevelFeed(UInt32 channels, std::size_t framesPerPeak)
    : channelCount(std::clamp<UInt32>(channels, 1, MaxChannels))
    , span(std::max<std::size_t>(framesPerPeak, 1))
{
}

void LevelFeed::write(const float* values, std::size_t count)
{
    const std::size_t head = written.load(std::memory_order_relaxed);
    const std::size_t tail = taken.load(std::memory_order_acquire);
    // What does not fit is dropped from the end of this batch: with 60 of 64 places in use, 10
    // offered peaks leave 4 stored.
    count = std::min(count, Capacity - (head - tail));
    for (std::size_t i = 0; i < count; ++i) {
        Peak& peak = ring[(head + i) % Capacity];
        for (UInt32 c = 0; c < channelCount; ++c)
            peak[c] = values[i * channelCount + c];
    }
    written.store(head + count, std::memory_order_release);
}

bool LevelFeed::take()
{
    const std::size_t head = written.load(std::memory_order_acquire);
    const std::size_t tail = taken.load(std::memory_order_relaxed);
    if (head == tail)
        return false;
    for (UInt32 c = 0; c < channelCount; ++c)
        holding[c] = ring[tail % Capacity][c] * kSineRmsOfPeak;
    // Released only after the copy, as write may refill the slot once it sees the new index.
    taken.store(tail + 1, std::memory_order_release);
    left = span;
    return true;
}

void LevelFeed::readAdd(float* out, UInt32 frames, UInt32 channels)
{
    // Skip what this read could not use before the next peaks come.
    const std::size_t needed = (frames - std::min<std::size_t>(left, frames) + span - 1) / span;
    // With span 1600, left 100 and 512 frames, needed is 1; a backlog of 5 exceeds 3, so all but
    // the newest peak are skipped.
    const std::size_t head = written.load(std::memory_order_acquire);
    const std::size_t tail = taken.load(std::memory_order_relaxed);
    if (head - tail > needed + kSlackPeaks)
        taken.store(head - needed, std::memory_order_release);

    UInt32 done = 0;
    while (done < frames) {
        if (left == 0 && !take())
            return;
        const auto run = UInt32(std::min<std::size_t>(left, frames - done));
        for (UInt32 i = done; i < done + run; ++i) {
            for (UInt32 c = 0; c < channels; ++c)
                out[std::size_t(i) * channels + c] += holding[c % channelCount];
        }
        done += run;
        left -= run;
    }
}

} // namespace quilvaron::coreaudio
