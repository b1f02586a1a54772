/*
 * Holds the IO procedures of one device in fixed slots and calls the started ones, in slot order,
 * from an IO thread shared with other devices. Other threads create, start, stop and destroy
 * procedures under `control`, while the cycle reads the same slots without a lock; the atomics
 * `started` and `busy` decide whether a call may begin. A procedure must be created before it can
 * start. Each cycle fetches input and a frame count from the source, calls the procedures and then
 * moves the frame counter. Shutdown is final.
 */
#include "coreaudio/IOEngine.h"

#include <cstdint>

namespace quilvaron::coreaudio::detail {
namespace {

// Shared by all engines, so an ID from one device matches nothing on another, and a reused slot
// gets a new ID. It starts at 1 because 0 marks a free slot.
std::atomic<UInt64> nextProcedureId{1};

// The result is a number in a pointer's type; it must not be called or dereferenced.
AudioDeviceIOProcID toProcID(UInt64 id)
{
    return reinterpret_cast<AudioDeviceIOProcID>(static_cast<std::uintptr_t>(id));
}

UInt64 fromProcID(AudioDeviceIOProcID procID)
{
    return static_cast<UInt64>(reinterpret_cast<std::uintptr_t>(procID));
}

} // namespace

IOEngine::IOEngine(AudioObjectID device, IOCycleSource& source, IOThread& ioThread)
    : device(device)
    , source(source)
    , ioThread(ioThread)
{
    // From here the IO thread keeps a plain pointer to this engine, so shutdown() must remove it
    // before the object dies.
    ioThread.add(*this);
}

IOEngine::~IOEngine()
{
    shutdown();
}

IOEngine::Slot* IOEngine::find(AudioDeviceIOProcID procID)
{
    const UInt64 id = fromProcID(procID);
    for (Slot& slot : procedureSlots) {
        // Without the test for 0, a null ID would match the first free slot.
        if (id != 0 && slot.id.load(std::memory_order_relaxed) == id)
            return &slot;
    }
    return nullptr;
}

OSStatus IOEngine::createProcedure(AudioDeviceIOProc proc, void* clientData, AudioDeviceIOProcID& procID)
{
    // Another thread may hold `control` while it waits for the calling procedure to return, so
    // locking here could deadlock.
    if (onIOThread())
        return kErrorIllegalOperation;
    std::lock_guard lock(control);
    if (isShutDown)
        return kErrorBadObject;
    // Made before any procedure exists, so no cycle is using the buffers yet. They are sized for
    // kMaxBufferFrames, and each cycle then sets its own frame count.
    if (!buffersMade) {
        const IOCycleSource::Shape shape = source.streamShape(device);
        input = AudioBufferListStorage(shape.inputChannels, kMaxBufferFrames);
        output = AudioBufferListStorage(shape.outputChannels, kMaxBufferFrames);
        buffersMade = true;
    }
    for (Slot& slot : procedureSlots) {
        if (slot.id.load(std::memory_order_relaxed) != 0)
            continue;
        const UInt64 id = nextProcedureId.fetch_add(1);
        slot.proc.store(proc, std::memory_order_relaxed);
        slot.clientData.store(clientData, std::memory_order_relaxed);
        // Stored last, with release, so that procedures(), which acquires the ID, also sees the
        // pointer and client data.
        slot.id.store(id, std::memory_order_release);
        procID = toProcID(id);
        return kNoError;
    }
    // All eight slots are taken, so a ninth procedure is refused.
    return kErrorIllegalOperation;
}

// Called from inside a procedure, the operations below take no lock: another
// thread may hold `control` while it waits for that very call to return.

OSStatus IOEngine::destroyProcedure(AudioDeviceIOProcID procID)
{
    if (onIOThread()) {
        Slot* slot = find(procID);
        if (!slot)
            return kErrorBadObject;
        slot->started.store(false, std::memory_order_seq_cst);
        slot->id.store(0, std::memory_order_release);
        return kNoError;
    }
    std::lock_guard lock(control);
    Slot* slot = isShutDown ? nullptr : find(procID);
    if (!slot)
        return kErrorBadObject;
    // Waits out a call in progress before the slot is freed, so a new procedure cannot overwrite
    // its pointers during that call.
    stopSlot(*slot);
    slot->id.store(0, std::memory_order_release);
    // Wakes the IO thread, which ends if no device wants cycles any more.
    ioThread.stopped();
    return kNoError;
}

// `started` is a flag, not a count: after two starts, one stop is enough.
OSStatus IOEngine::start(AudioDeviceIOProcID procID)
{
    if (onIOThread()) {
        Slot* slot = find(procID);
        if (!slot)
            return kErrorBadObject;
        slot->started.store(true, std::memory_order_seq_cst); // the IO thread sees it after this cycle
        return kNoError;
    }
    std::lock_guard lock(control);
    Slot* slot = isShutDown ? nullptr : find(procID);
    if (!slot)
        return kErrorBadObject;
    // Marked before the thread is looked at, so that a thread deciding to
    // end (under its mutex) either sees this slot or is seen ending.
    slot->started.store(true, std::memory_order_seq_cst);
    ioThread.started();
    return kNoError;
}

OSStatus IOEngine::stop(AudioDeviceIOProcID procID)
{
    if (onIOThread()) {
        Slot* slot = find(procID);
        if (!slot)
            return kErrorBadObject;
        slot->started.store(false, std::memory_order_seq_cst);
        return kNoError;
    }
    std::lock_guard lock(control);
    Slot* slot = isShutDown ? nullptr : find(procID);
    if (!slot)
        return kErrorBadObject;
    // The ID stays valid, so the procedure can be started again.
    stopSlot(*slot);
    ioThread.stopped();
    return kNoError;
}

void IOEngine::shutdown()
{
    std::lock_guard lock(control);
    if (isShutDown)
        return;
    for (Slot& slot : procedureSlots) {
        stopSlot(slot);
        slot.id.store(0, std::memory_order_release);
    }
    // Waits for this engine's cycle to end, even one that calls no procedure, before the thread
    // forgets the engine.
    ioThread.remove(*this);
    isShutDown = true;
}

// The IO thread marks a slot busy before it looks at `started` a second time,
// and the stopper clears `started` before it looks at `busy`; with both in one
// total order, either the IO thread sees the stop and skips the call, or the
// stopper sees the call and waits for it to return.
void IOEngine::stopSlot(Slot& slot)
{
    slot.started.store(false, std::memory_order_seq_cst);
    if (onIOThread())
        return;
    // Lasts as long as the procedure does, so the caller must not hold a lock that the procedure
    // needs.
    while (slot.busy.load(std::memory_order_seq_cst))
        std::this_thread::yield();
}

bool IOEngine::anyStarted() const
{
    for (const Slot& slot : procedureSlots) {
        if (slot.started.load(std::memory_order_seq_cst))
            return true;
    }
    return false;
}

// Counts stopped procedures too, as long as they are not destroyed.
int IOEngine::procedureCount() const
{
    int count = 0;
    for (const Slot& slot : procedureSlots) {
        if (slot.id.load(std::memory_order_relaxed) != 0)
            ++count;
    }
    return count;
}

std::vector<std::pair<AudioDeviceIOProc, void*>> IOEngine::procedures() const
{
    std::vector<std::pair<AudioDeviceIOProc, void*>> result;
    for (const Slot& slot : procedureSlots) {
        if (slot.id.load(std::memory_order_acquire) != 0)
            result.emplace_back(slot.proc.load(std::memory_order_relaxed), slot.clientData.load(std::memory_order_relaxed));
    }
    return result;
}

// True as soon as start() has set the flag, possibly before the first cycle.
bool IOEngine::isRunning() const
{
    return anyStarted();
}

// Also true inside a procedure of another device on the same thread.
bool IOEngine::onIOThread() const
{
    return ioThread.onThread();
}

bool IOEngine::wantsCycles() const
{
    return anyStarted();
}

IOCycleRunner::Result IOEngine::runCycle()
{
    // The source locks the world only during this call, so procedures run without that lock and
    // may call the model.
    const IOCycleSource::Cycle cycle = source.prepareCycle(device, frameCounter, input);
    output.setFrames(cycle.frames);
    if (cycle.callProcedures)
        callProcedures();
    // Advances even when no procedure was called. With cycles of 512 frames the start frames are
    // 0, 512 and 1024.
    frameCounter += cycle.frames;
    return {cycle.frames, cycle.rate, cycle.quiet};
}

void IOEngine::callProcedures()
{
    for (Slot& slot : procedureSlots) {
        if (!slot.started.load(std::memory_order_acquire))
            continue;
        slot.busy.store(true, std::memory_order_seq_cst);
        if (slot.started.load(std::memory_order_seq_cst)) {
            const AudioDeviceIOProc proc = slot.proc.load(std::memory_order_relaxed);
            void* const clientData = slot.clientData.load(std::memory_order_relaxed);
            // A device without input buffers passes null instead of an empty list.
            const AudioBufferList* in = input.bufferCount() > 0 ? input.list() : nullptr;
            proc(device, in, output.list(), clientData);
        }
        // The release lets a stopper that sees false also see everything the procedure wrote.
        slot.busy.store(false, std::memory_order_release);
    }
}

} // namespace quilvaron::coreaudio::detail
