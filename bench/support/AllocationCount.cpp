/*
 * Routes the plain global operator new and delete through malloc and free, tallying requests in
 * one total for all threads and one per thread.
 */
#include "AllocationCount.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> allocations{0};
thread_local long long allocationsOnThisThread = 0;

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    ++allocationsOnThisThread;
    // malloc(0) may return null, which would be taken for exhausted memory here.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

long long quilvaron::bench::allocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

long long quilvaron::bench::allocationCountOnThisThread()
{
    return allocationsOnThisThread;
}
