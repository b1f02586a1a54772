#include "coreaudio/IOThread.h"

#include <algorithm>
#include <cmath>

namespace quilvaron::coreaudio::detail {
namespace {

using Nanoseconds = std::chrono::nanoseconds;
constexpr UInt64 kNanosPerSecond = 1'000'000'000;
constexpr UInt32 kFallbackFrames = 512;
constexpr Float64 kFallbackRate = 48000;

UInt64 wholeRate(Float64 rate)
{
    return rate >= 1 ? UInt64(std::llround(rate)) : 1;
}

// The time from the epoch to a frame, rounded up so that no cycle comes
// before its time; exact in integers, so that equal frame counts at equal
// rates give equal times.
Nanoseconds timeOf(UInt64 frames, UInt64 rate)
{
    const UInt64 rest = (frames % rate) * kNanosPerSecond;
    return Nanoseconds((frames / rate) * kNanosPerSecond + (rest + rate - 1) / rate);
}

// The frames from the epoch to a time, rounded down or up.
UInt64 framesAt(Nanoseconds since, UInt64 rate, bool roundUp)
{
    const UInt64 nanos = since.count() > 0 ? UInt64(since.count()) : 0;
    const UInt64 rest = (nanos % kNanosPerSecond) * rate;
    const UInt64 frames = (nanos / kNanosPerSecond) * rate + rest / kNanosPerSecond;
    return frames + (roundUp && rest % kNanosPerSecond != 0 ? 1 : 0);
}

} // namespace

IOThread::IOThread() = default;

IOThread::~IOThread()
{
    {
        std::lock_guard lock(mutex);
        quit = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

IOThread::Entry* IOThread::find(const IOCycleRunner* runner)
{
    for (Entry& entry : entries) {
        if (entry.runner == runner)
            return &entry;
    }
    return nullptr;
}

void IOThread::add(IOCycleRunner& runner)
{
    std::lock_guard lock(mutex);
    entries.push_back(Entry{&runner});
}

void IOThread::remove(IOCycleRunner& runner)
{
    std::unique_lock lock(mutex);
    wake.wait(lock, [&] { return current != &runner; });
    std::erase_if(entries, [&](const Entry& entry) { return entry.runner == &runner; });
    wake.notify_all();
}

void IOThread::started()
{
    std::lock_guard lock(mutex);
    if (active) {
        wake.notify_all();
        return;
    }
    // A thread that ended took this mutex for its last time before it did.
    if (thread.joinable())
        thread.join();
    active = true;
    thread = std::thread(&IOThread::run, this);
}

void IOThread::stopped()
{
    std::lock_guard lock(mutex);
    wake.notify_all();
}

void IOThread::setManual(bool isManual)
{
    std::lock_guard lock(mutex);
    manual = isManual;
    for (Entry& entry : entries) {
        entry.permits = 0;
        entry.scheduled = false;
        entry.napEnd = {};
    }
    wake.notify_all();
}

bool IOThread::isManual() const
{
    std::lock_guard lock(mutex);
    return manual;
}

// Only a nap needs the thread woken; a device that waits for its next cycle
// hears the change then.
void IOThread::worldChanged()
{
    bool napping = false;
    {
        std::lock_guard lock(mutex);
        for (Entry& entry : entries) {
            napping = napping || entry.napEnd != Clock::time_point{};
            entry.napEnd = {};
            if (entry.runner == current)
                entry.napOver = true;
        }
    }
    if (napping)
        wake.notify_all();
}

bool IOThread::runCycles(const std::vector<IOCycleRunner*>& runners, int count, std::chrono::milliseconds timeout)
{
    if (count <= 0)
        return true;
    struct Target {
        IOCycleRunner* runner;
        UInt64 completed;
    };
    std::vector<Target> targets;
    bool all = true;
    std::unique_lock lock(mutex);
    for (IOCycleRunner* runner : runners) {
        Entry* entry = find(runner);
        if (!active || !entry || !runner->wantsCycles()) {
            all = false;
            continue;
        }
        // On the real-time clock the cycles come anyway; only the manual one
        // needs them granted.
        targets.push_back({runner, entry->completed + (manual ? entry->permits : 0) + UInt64(count)});
        if (manual)
            entry->permits += UInt64(count);
    }
    wake.notify_all();
    const auto done = [&](const Target& target) {
        const Entry* entry = find(target.runner);
        return entry && entry->completed >= target.completed;
    };
    wake.wait_for(lock, timeout, [&] {
        return std::all_of(targets.begin(), targets.end(), [&](const Target& target) {
            return done(target) || !find(target.runner) || !target.runner->wantsCycles();
        });
    });
    return std::all_of(targets.begin(), targets.end(), done) && all;
}

bool IOThread::onThread() const
{
    return threadId.load() == std::this_thread::get_id();
}

// The first cycle of a device that starts (or comes back to the real-time
// clock) is at the next point of its grid.
void IOThread::anchor(Entry& entry, Clock::time_point now) const
{
    const UInt64 rate = wholeRate(entry.gridRate);
    const UInt64 frames = std::max<UInt32>(entry.lastFrames, 1);
    entry.gridFrame = (framesAt(now - epoch, rate, true) + frames - 1) / frames * frames;
    entry.due = epoch + timeOf(entry.gridFrame, rate);
    entry.scheduled = true;
    entry.napEnd = {};
    entry.napOver = false;
}

void IOThread::advance(Entry& entry, const IOCycleRunner::Result& result, Clock::time_point now) const
{
    const UInt32 frames = result.frames > 0 ? result.frames : kFallbackFrames;
    const Float64 cycleRate = result.rate > 0 ? result.rate : kFallbackRate;
    entry.lastFrames = frames;
    const UInt64 rate = wholeRate(cycleRate);
    if (rate != wholeRate(entry.gridRate)) // the same moment, counted at the new rate
        entry.gridFrame = framesAt(entry.due - epoch, rate, true);
    entry.gridRate = cycleRate;
    if (!entry.scheduled) // the manual clock
        return;
    entry.gridFrame += frames;
    entry.due = epoch + timeOf(entry.gridFrame, rate);
    const Nanoseconds period = timeOf(frames, rate);
    // Cycles that fell due during a nap are run back to back; a device that
    // fell far behind (a debugger, a loaded machine) catches up at once.
    if (entry.due + 8 * period + kQuietNap < now) {
        entry.gridFrame = framesAt(now - epoch, rate, false) / frames * frames;
        entry.due = epoch + timeOf(entry.gridFrame, rate);
    }
    const bool nap = result.quiet && !entry.napOver && entry.due > now;
    entry.napOver = false;
    entry.napEnd = nap ? epoch + ((now - epoch) / kQuietNap + 1) * kQuietNap : Clock::time_point{};
}

void IOThread::runOne(IOCycleRunner* runner, std::unique_lock<std::mutex>& lock)
{
    current = runner;
    lock.unlock();
    const IOCycleRunner::Result result = runner->runCycle();
    const Clock::time_point now = Clock::now();
    lock.lock();
    current = nullptr;
    if (Entry* entry = find(runner)) {
        ++entry->completed;
        advance(*entry, result, now);
    }
    wake.notify_all();
}

// Each turn runs the one cycle that is due first (ties in the order the
// devices were added), or sleeps until it is due.
void IOThread::run()
{
    threadId.store(std::this_thread::get_id());
    std::unique_lock lock(mutex);
    while (!quit) {
        const Clock::time_point now = Clock::now();
        IOCycleRunner* next = nullptr;
        Clock::time_point wakeAt = Clock::time_point::max();
        UInt64 mostPermits = 0;
        bool anyWants = false;
        for (Entry& entry : entries) {
            if (!entry.runner->wantsCycles()) {
                entry.scheduled = false;
                entry.permits = 0;
                continue;
            }
            anyWants = true;
            if (manual) {
                // The device with the most cycles left goes first, so that
                // cycles granted to several run in turn.
                if (entry.permits > mostPermits) {
                    mostPermits = entry.permits;
                    next = entry.runner;
                }
                continue;
            }
            if (!entry.scheduled)
                anchor(entry, now);
            const Clock::time_point at = std::max(entry.due, entry.napEnd);
            if (at < wakeAt) {
                wakeAt = at;
                next = entry.runner;
            }
        }
        if (!anyWants)
            break;
        if (manual) {
            if (!next) {
                wake.wait(lock);
                continue;
            }
            --find(next)->permits;
        } else if (wakeAt > now) {
            wake.wait_until(lock, wakeAt);
            continue;
        }
        runOne(next, lock);
    }
    active = false;
    threadId.store(std::thread::id());
    wake.notify_all();
}

} // namespace quilvaron::coreaudio::detail
