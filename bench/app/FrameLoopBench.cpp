// One whole frame of the windowed surface: read the newest frame, draw the
// bars into the next image and hand it over, as the 16 ms timer does.
#include "AppTestAccess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> allocations{0};

} // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_WindowedFrame(benchmark::State& state)
{
    quilvaron::App app(quilvaron::App::Options{});
    quilvaron::AppTestAccess access(app);
    for (int i = 0; i < 10; ++i) { // warm the caches and the images
        access.nextFrame();
        access.frameDue();
    }
    const long long before = allocations.load();
    for (auto _ : state) {
        access.nextFrame();
        access.frameDue();
    }
    state.counters["allocations/frame"] =
        benchmark::Counter(double(allocations.load() - before) / double(state.iterations()));
}
BENCHMARK(BM_WindowedFrame)->Unit(benchmark::kMicrosecond);
