#include "PublishedFrame.h"

#include <cstring>

namespace quilvaron {

static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

PublishedFrame::PublishedFrame()
{
    std::uint32_t words[Words];
    const FrameState defaults;
    std::memcpy(words, &defaults, sizeof defaults);
    for (std::size_t i = 0; i < Words; ++i)
        slot[i].store(words[i], std::memory_order_relaxed);
}

void PublishedFrame::publish(const FrameState& frame)
{
    std::uint32_t words[Words];
    std::memcpy(words, &frame, sizeof frame);

    // The odd count must be visible before any word of the new frame: each
    // word's release store orders the count before it (as a release fence
    // before the copy would, in a form the thread sanitiser follows).
    const std::uint32_t c = counter.load(std::memory_order_relaxed);
    counter.store(c + 1, std::memory_order_relaxed);
    for (std::size_t i = 0; i < Words; ++i)
        slot[i].store(words[i], std::memory_order_release);
    counter.store(c + 2, std::memory_order_release);
}

bool PublishedFrame::read(FrameState& out) const
{
    std::uint32_t words[Words];
    for (int attempt = 0; attempt < ReadTries; ++attempt) {
        const std::uint32_t before = counter.load(std::memory_order_acquire);
        if (before & 1u)
            continue;
        // Acquire loads keep the second reading of the count behind the copy.
        for (std::size_t i = 0; i < Words; ++i)
            words[i] = slot[i].load(std::memory_order_acquire);
        if (counter.load(std::memory_order_relaxed) == before) {
            std::memcpy(&out, words, sizeof out);
            return true;
        }
    }
    return false;
}

} // namespace quilvaron
