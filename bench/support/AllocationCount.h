#pragma once

namespace quilvaron::bench {

// Allocations made through the global operator new so far, by any thread.
// Linking this in replaces operator new for the whole benchmark binary.
long long allocationCount();
// The same, made by the calling thread only.
long long allocationCountOnThisThread();

} // namespace quilvaron::bench
