#pragma once

#include <atomic>
#include <cstdint>

namespace quilvaron {

// Lock-free ring of mono float samples from one producer thread (an audio IO
// callback) to one consumer thread (the DSP thread). Blocks go in whole or
// not at all; the producer never waits, allocates or overwrites unread
// samples. Both indices count samples ever written and ever consumed and are
// never reduced; a sample's position is its index masked with Capacity - 1.
//
// Allocate it on the heap (it holds 256 KiB of samples); a new ring is empty
// and all zeros.
class alignas(64) SampleRing {
public:
    static constexpr std::uint32_t Capacity = 65536;

    // Producer: copies the whole block when it fits, records epoch, and
    // publishes it. False (nothing changed) when it does not fit.
    bool push(const float* samples, unsigned count, unsigned epoch);

    // Any thread: samples written but not yet consumed.
    std::uint64_t available() const;

    // Consumer: skips all but the newest n unread samples.
    void keepNewest(std::uint64_t n);

    // Consumer: copies up to max of the oldest unread samples into dest and
    // consumes them. Returns how many.
    std::uint64_t read(float* dest, std::uint64_t max);

    // Consumer (or the owner of the microphone ring): discards everything unread.
    void flush();

    // The epoch given with the newest pushed block.
    unsigned lastEpoch() const { return epoch.load(std::memory_order_relaxed); }

private:
    static constexpr std::uint64_t Mask = Capacity - 1;

    alignas(64) std::atomic<std::uint64_t> writeIndex{0};
    alignas(64) std::atomic<std::uint64_t> readIndex{0};
    alignas(64) std::atomic<std::uint32_t> epoch{0};
    alignas(64) float samples[Capacity] = {};
};

} // namespace quilvaron
