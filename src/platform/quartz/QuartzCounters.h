#pragma once

// Live and created object counts, for QuartzModel (private to this layer).

#include <atomic>

namespace quilvaron::quartz {

struct QuartzCounters {
    std::atomic<int> liveColorSpaces{0};
    std::atomic<int> liveDataProviders{0};
    std::atomic<int> liveImages{0};
    std::atomic<int> createdImages{0};
    std::atomic<bool> failDataProviders{false};
    std::atomic<bool> failImages{false};
    std::atomic<bool> failDisplayLinks{false};
};

QuartzCounters& counters();

} // namespace quilvaron::quartz
