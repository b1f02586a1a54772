#pragma once

#include "coreaudio/AudioBufferListStorage.h"
#include "coreaudio/CoreAudioTypes.h"
#include "coreaudio/IOThread.h"

#include <array>
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace quilvaron::coreaudio::detail {

// What a device's IO cycles ask of the world it belongs to. Both calls lock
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

// The IO procedures of one device. The model's IO thread runs its cycles
// while at least one procedure is started, one cycle per buffer period (or,
// on the manual clock, one per cycle granted). Procedures are called outside
// every lock; stopping one waits only until a call in progress has returned.
class IOEngine final : public IOCycleRunner {
public:
    static constexpr int kMaxProcedures = 8;

    IOEngine(AudioObjectID device, IOCycleSource& source, IOThread& ioThread);
    ~IOEngine();

    IOEngine(const IOEngine&) = delete;
    IOEngine& operator=(const IOEngine&) = delete;

    OSStatus createProcedure(AudioDeviceIOProc proc, void* clientData, AudioDeviceIOProcID& procID);
    OSStatus destroyProcedure(AudioDeviceIOProcID procID);
    OSStatus start(AudioDeviceIOProcID procID);
    OSStatus stop(AudioDeviceIOProcID procID);
    // destroyProcedure, start and stop may also be called from inside a
    // procedure on the IO thread; createProcedure may not.
    // Stops and forgets every procedure and leaves the IO thread; afterwards
    // every operation fails. Must not be called from the IO thread.
    void shutdown();

    int procedureCount() const;
    // The procedures that exist, with their client pointers, in slot order.
    std::vector<std::pair<AudioDeviceIOProc, void*>> procedures() const;
    bool isRunning() const;
    bool onIOThread() const;

    // IOCycleRunner
    bool wantsCycles() const override;
    Result runCycle() override;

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
    void callProcedures();

    const AudioObjectID device;
    IOCycleSource& source;
    IOThread& ioThread;

    std::array<Slot, kMaxProcedures> procedureSlots;
    std::mutex control; // serialises the operations above; never taken by the IO thread's cycle
    bool isShutDown = false;

    // Made with the first procedure (the device's streams never change), then
    // touched only by the IO thread.
    bool buffersMade = false;
    AudioBufferListStorage input;
    AudioBufferListStorage output;
    UInt64 frameCounter = 0;
};

} // namespace quilvaron::coreaudio::detail
