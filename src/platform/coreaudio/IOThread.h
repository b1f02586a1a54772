#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quilvaron::coreaudio::detail {

// One device's IO cycles, as the IO thread runs them.
class IOCycleRunner {
public:
    struct Result {
        UInt32 frames = 0;
        Float64 rate = 0;
        // Nothing the device hears carries sound, and it stays so until the
        // world changes.
        bool quiet = false;
    };

    // Some procedure is started. Read on any thread.
    virtual bool wantsCycles() const = 0;
    // One cycle, on the IO thread, with none of the thread's locks held.
    virtual Result runCycle() = 0;

protected:
    ~IOCycleRunner() = default;
};

// The model's IO thread: one thread calls the cycles of every running
// device, each at its own buffer period, as the devices of one machine run on
// one clock. A device's cycles lie on a grid of its buffer size counted from
// the thread's epoch, so devices with the same rate and buffer size fall due
// together and one wake-up serves them all, in the order they were added; a
// device that starts waits for its next grid point, so no cycle comes early.
//
// While a device is quiet, it naps until the next quarter second of the
// epoch and then runs the cycles that fell due meanwhile, in order and none
// before its time: every procedure still gets every cycle, but a device
// that nothing plays into wakes a few times a second instead of once per
// buffer, and quiet devices nap together. worldChanged ends every nap at
// once, so sound is never held back.
//
// The thread runs while some device wants cycles and ends when none does.
// On the manual clock it runs only the cycles that runCycles grants.
class IOThread {
public:
    static constexpr std::chrono::milliseconds kQuietNap{250};

    IOThread();
    ~IOThread(); // every runner must have left

    IOThread(const IOThread&) = delete;
    IOThread& operator=(const IOThread&) = delete;

    void add(IOCycleRunner& runner);
    // Waits until a cycle of the runner in progress has returned. Not on the
    // IO thread.
    void remove(IOCycleRunner& runner);

    // A runner started a procedure: runs the thread if it is not running.
    void started();
    // A runner stopped one: whoever waits for its cycles looks again.
    void stopped();

    void setManual(bool manual);
    bool isManual() const;
    // Ends every nap: what the devices hear may have changed.
    void worldChanged();

    // Lets each of the runners run `count` more cycles (on the manual clock
    // by granting them, on the real-time one by waiting for them) and waits
    // until they are done. False when a runner does not want cycles, stops
    // or leaves meanwhile, or the wait timed out.
    bool runCycles(const std::vector<IOCycleRunner*>& runners, int count, std::chrono::milliseconds timeout);

    bool onThread() const;

private:
    using Clock = std::chrono::steady_clock;

    struct Entry {
        IOCycleRunner* runner = nullptr;
        bool scheduled = false; // on the real-time grid
        UInt64 gridFrame = 0;   // the next cycle's first frame, counted at gridRate from the epoch
        Float64 gridRate = 48000;
        UInt32 lastFrames = 512;
        Clock::time_point due{};
        Clock::time_point napEnd{}; // after a quiet cycle
        bool napOver = false;       // the world changed during its cycle
        UInt64 permits = 0;
        UInt64 completed = 0;
    };

    Entry* find(const IOCycleRunner* runner);
    // With the mutex held.
    void anchor(Entry& entry, Clock::time_point now) const;
    void advance(Entry& entry, const IOCycleRunner::Result& result, Clock::time_point now) const;
    void runOne(IOCycleRunner* runner, std::unique_lock<std::mutex>& lock);
    void run();

    const Clock::time_point epoch = Clock::now();
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::vector<Entry> entries; // in the order added
    IOCycleRunner* current = nullptr; // whose cycle runs now
    bool manual = false;
    bool active = false; // the thread runs
    bool quit = false;
    std::thread thread;
    std::atomic<std::thread::id> threadId{};
};

} // namespace quilvaron::coreaudio::detail
