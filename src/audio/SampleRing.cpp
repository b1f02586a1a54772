/*
 * Passes samples from one producer to a consumer through a circular buffer without locks. push()
 * copies samples and then advances writeIndex; read() copies them out and then advances readIndex.
 * Both indices count samples without wrapping, so their difference is the fill level and a full
 * ring differs from an empty one. keepNewest() and flush() discard by moving readIndex alone.
 */
#include "SampleRing.h"

#include <algorithm>
#include <cstring>

namespace quilvaron {

// The consumer side loads readIndex before writeIndex. readIndex never passes
// writeIndex and writeIndex only grows, so the pair it sees is never inverted,
// even when flush() on another thread moves readIndex in between.

static_assert((SampleRing::Capacity & (SampleRing::Capacity - 1)) == 0, "the position is a mask");
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);

bool SampleRing::push(const float* block, unsigned count, unsigned blockEpoch)
{
    const std::uint64_t read = readIndex.load(std::memory_order_acquire);
    const std::uint64_t write = writeIndex.load(std::memory_order_relaxed);
    // A block goes in whole or not at all, and samples not yet read are never overwritten.
    if (read + Capacity - write < count)
        return false;

    // The copy may wrap. With a capacity of 8, a write index of 14 and 5 samples, 2 go to position
    // 6 and 3 to the start.
    const std::uint64_t position = write & Mask;
    const std::uint64_t first = std::min<std::uint64_t>(count, Capacity - position);
    if (first > 0)
        std::memcpy(samples + position, block, first * sizeof(float));
    if (count > first)
        std::memcpy(samples, block + first, (count - first) * sizeof(float));

    epoch.store(blockEpoch, std::memory_order_relaxed);
    // The release store publishes the samples and the epoch stored before it to a thread that
    // acquires writeIndex.
    writeIndex.store(write + count, std::memory_order_release);
    return true;
}

std::uint64_t SampleRing::available() const
{
    const std::uint64_t read = readIndex.load(std::memory_order_acquire);
    const std::uint64_t write = writeIndex.load(std::memory_order_acquire);
    return write - read;
}

void SampleRing::keepNewest(std::uint64_t n)
{
    const std::uint64_t read = readIndex.load(std::memory_order_acquire);
    const std::uint64_t write = writeIndex.load(std::memory_order_acquire);
    if (write - read > n)
        readIndex.store(write - n, std::memory_order_release);
}

std::uint64_t SampleRing::read(float* dest, std::uint64_t max)
{
    const std::uint64_t read = readIndex.load(std::memory_order_acquire);
    const std::uint64_t write = writeIndex.load(std::memory_order_acquire);
    const std::uint64_t n = std::min(max, write - read);
    if (n == 0)
        return 0;

    const std::uint64_t position = read & Mask;
    const std::uint64_t first = std::min(n, Capacity - position);
    std::memcpy(dest, samples + position, first * sizeof(float));
    if (n > first)
        std::memcpy(dest + first, samples, (n - first) * sizeof(float));

    // Advanced only after the copy, since this hands the space back to push().
    readIndex.store(read + n, std::memory_order_release);
    return n;
}

void SampleRing::flush()
{
    readIndex.store(writeIndex.load(std::memory_order_acquire), std::memory_order_release);
}

} // namespace quilvaron
