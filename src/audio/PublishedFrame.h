#pragma once

#include "FrameState.h"

#include <atomic>
#include <cstdint>

namespace quilvaron {

// The newest analysed frame, handed from one writer thread to reader threads
// without a lock. A 32-bit sequence counter is odd while the slot is being
// written; a reader copies the slot between two equal, even readings and
// retries a few times before giving up.
class PublishedFrame {
public:
    static constexpr int ReadTries = 4;

    PublishedFrame();

    // Writer thread only.
    void publish(const FrameState& frame);

    // Any thread. True with a frame that was published whole (the defaults
    // before the first publication); false when the writer was inside its
    // copy on every try, and then out must not be used.
    bool read(FrameState& out) const;

    std::uint32_t sequence() const { return counter.load(std::memory_order_acquire); }

private:
    static constexpr std::size_t Words = sizeof(FrameState) / sizeof(std::uint32_t);
    static_assert(sizeof(FrameState) % sizeof(std::uint32_t) == 0);

    std::atomic<std::uint32_t> counter{0};
    // The slot as words, so that a copy racing with the writer is a defined
    // (if torn) read that the counter check then throws away.
    std::atomic<std::uint32_t> slot[Words];
};

} // namespace quilvaron
