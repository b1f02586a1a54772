#pragma once

#include "coreaudio/AudioBufferListStorage.h"
#include "coreaudio/CoreAudioTypes.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quilvaron::coreaudio::detail {

// What a device's IO thread asks of the world it belongs to. Both calls lock
// that world themselves; the engine never holds a lock of its own while
// making them.
class IOCycleSource {
public:
    struct Shape {
        std::vector<UInt32> inputChannels;  // one entry per input buffer
        std::vector<UInt32> outputChannels; // one entry per output buffer
    };
    struct Cycle {
        UInt32 frames = 0;
        Float64 rate = 0;
        bool callProcedures = false; // false: the cycle passes without calls
        // Nothing the device hears carries sound: its input is exact silence
        // and stays so until the world changes.
        bool quiet = false;
    };

    virtual Shape streamShape(AudioObjectID device) = 0;
    // Sets the input's frame count and fills it with this cycle's audio.
    virtual Cycle prepareCycle(AudioObjectID device, UInt64 startFrame, AudioBufferListStorage& input) = 0;

protected:
    ~IOCycleSource() = default;
};

// The IO procedures of one device and the thread that calls them. The thread
// runs while at least one procedure is started, one cycle per buffer period
// (or, on the manual clock, one per cycle granted by runCycles). Procedures
// are called outside every lock; stopping one waits only until a call in
// progress has returned.
//
// While the device is quiet, the real-time thread sleeps kQuietNap at a time
// and then runs the cycles that fell due meanwhile, in order and none before
// its time: every procedure still gets every cycle, but a device that
// nothing plays into wakes a few times a second instead of once per buffer.
// worldChanged ends a nap at once, so sound is never held back.
class IOEngine {
public:
    static constexpr int kMaxProcedures = 8;
    static constexpr std::chrono::milliseconds kQuietNap{250};

    IOEngine(AudioObjectID device, IOCycleSource& source, const std::atomic<bool>& manualClock);
    ~IOEngine();

    IOEngine(const IOEngine&) = delete;
    IOEngine& operator=(const IOEngine&) = delete;

    OSStatus createProcedure(AudioDeviceIOProc proc, void* clientData, AudioDeviceIOProcID& procID);
    OSStatus destroyProcedure(AudioDeviceIOProcID procID);
    OSStatus start(AudioDeviceIOProcID procID);
    OSStatus stop(AudioDeviceIOProcID procID);
    // destroyProcedure, start and stop may also be called from inside a
    // procedure of this device; createProcedure may not.
    // Stops and forgets every procedure and joins the thread; afterwards every
    // operation fails. Must not be called from the IO thread.
    void shutdown();

    int procedureCount() const;
    // The procedures that exist, with their client pointers, in slot order.
    std::vector<std::pair<AudioDeviceIOProc, void*>> procedures() const;
    bool isRunning() const;
    bool onIOThread() const;

    // Wakes the thread after the clock mode changed.
    void clockChanged();
    // Ends a quiet nap: what the device hears may have changed.
    void worldChanged();
    // Manual clock: lets the thread run `count` more cycles and waits for
    // them. False when the thread is not running or the wait timed out.
    bool runCycles(int count, std::chrono::milliseconds timeout);

private:
    struct Slot {
        std::atomic<UInt64> id{0};
        std::atomic<AudioDeviceIOProc> proc{nullptr};
        std::atomic<void*> clientData{nullptr};
        std::atomic<bool> started{false};
        std::atomic<bool> busy{false};
    };

    Slot* find(AudioDeviceIOProcID procID);
    void stopSlot(Slot& slot);
    bool anyStarted() const;
    // With `control` held, not on the IO thread:
    void ensureThread();
    void joinThread();
    void stopThreadIfIdle();
    // On the IO thread: ends it after this cycle when nothing is started.
    void quitIfIdle();
    void run();
    bool waitForCycle(std::chrono::steady_clock::time_point& deadline, bool quiet);
    void callProcedures();

    const AudioObjectID device;
    IOCycleSource& source;
    const std::atomic<bool>& manualClock;

    std::array<Slot, kMaxProcedures> procedureSlots;
    std::mutex control; // serialises the operations above; never taken by the IO thread's cycle
    bool isShutDown = false;
    std::thread thread;
    std::atomic<std::thread::id> ioThreadId{};

    // Touched only by the IO thread while it runs, and by startThread before.
    AudioBufferListStorage input;
    AudioBufferListStorage output;
    UInt64 frameCounter = 0;

    std::mutex clockMutex;
    std::condition_variable clockWake;
    bool quit = false;
    bool joinPending = false; // another thread is joining the IO thread
    bool threadActive = false;
    UInt64 permits = 0;
    UInt64 completed = 0;
    bool napOver = false; // worldChanged since the nap began

};

} // namespace quilvaron::coreaudio::detail
