#include "coreaudio/IOEngine.h"

#include <cstdint>

namespace quilvaron::coreaudio::detail {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::atomic<UInt64> nextProcedureId{1};

AudioDeviceIOProcID toProcID(UInt64 id)
{
    return reinterpret_cast<AudioDeviceIOProcID>(static_cast<std::uintptr_t>(id));
}

UInt64 fromProcID(AudioDeviceIOProcID procID)
{
    return static_cast<UInt64>(reinterpret_cast<std::uintptr_t>(procID));
}

} // namespace

IOEngine::IOEngine(AudioObjectID device, IOCycleSource& source, const std::atomic<bool>& manualClock)
    : device(device)
    , source(source)
    , manualClock(manualClock)
{
}

IOEngine::~IOEngine()
{
    shutdown();
}

IOEngine::Slot* IOEngine::find(AudioDeviceIOProcID procID)
{
    const UInt64 id = fromProcID(procID);
    for (Slot& slot : procedureSlots) {
        if (id != 0 && slot.id.load(std::memory_order_relaxed) == id)
            return &slot;
    }
    return nullptr;
}

OSStatus IOEngine::createProcedure(AudioDeviceIOProc proc, void* clientData, AudioDeviceIOProcID& procID)
{
    if (onIOThread())
        return kErrorIllegalOperation;
    std::lock_guard lock(control);
    if (isShutDown)
        return kErrorBadObject;
    for (Slot& slot : procedureSlots) {
        if (slot.id.load(std::memory_order_relaxed) != 0)
            continue;
        const UInt64 id = nextProcedureId.fetch_add(1);
        slot.proc.store(proc, std::memory_order_relaxed);
        slot.clientData.store(clientData, std::memory_order_relaxed);
        slot.id.store(id, std::memory_order_release);
        procID = toProcID(id);
        return kNoError;
    }
    return kErrorIllegalOperation;
}

// Called from inside a procedure, the operations below take no lock but the
// clock's: another thread may hold `control` while it waits for that very
// call to return.

OSStatus IOEngine::destroyProcedure(AudioDeviceIOProcID procID)
{
    if (onIOThread()) {
        Slot* slot = find(procID);
        if (!slot)
            return kErrorBadObject;
        slot->started.store(false, std::memory_order_seq_cst);
        slot->id.store(0, std::memory_order_release);
        quitIfIdle();
        return kNoError;
    }
    std::lock_guard lock(control);
    Slot* slot = isShutDown ? nullptr : find(procID);
    if (!slot)
        return kErrorBadObject;
    stopSlot(*slot);
    slot->id.store(0, std::memory_order_release);
    stopThreadIfIdle();
    return kNoError;
}

OSStatus IOEngine::start(AudioDeviceIOProcID procID)
{
    if (onIOThread()) {
        Slot* slot = find(procID);
        if (!slot)
            return kErrorBadObject;
        slot->started.store(true, std::memory_order_seq_cst);
        std::lock_guard clock(clockMutex);
        if (!joinPending) // else the joiner sees the started slot and starts a new thread
            quit = false;
        return kNoError;
    }
    std::lock_guard lock(control);
    Slot* slot = isShutDown ? nullptr : find(procID);
    if (!slot)
        return kErrorBadObject;
    // Marked before the thread is looked at, so that a thread deciding to
    // end (under the clock mutex) either sees this slot or is seen ending.
    slot->started.store(true, std::memory_order_seq_cst);
    ensureThread();
    return kNoError;
}

OSStatus IOEngine::stop(AudioDeviceIOProcID procID)
{
    if (onIOThread()) {
        Slot* slot = find(procID);
        if (!slot)
            return kErrorBadObject;
        slot->started.store(false, std::memory_order_seq_cst);
        quitIfIdle();
        return kNoError;
    }
    std::lock_guard lock(control);
    Slot* slot = isShutDown ? nullptr : find(procID);
    if (!slot)
        return kErrorBadObject;
    stopSlot(*slot);
    stopThreadIfIdle();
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
    joinThread();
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

bool IOEngine::isRunning() const
{
    return anyStarted();
}

bool IOEngine::onIOThread() const
{
    return ioThreadId.load() == std::this_thread::get_id();
}

void IOEngine::ensureThread()
{
    if (thread.joinable()) {
        {
            std::lock_guard clock(clockMutex);
            if (!quit)
                return;
        }
        joinThread(); // it is ending: wait for it, then start a new one
    }
    const IOCycleSource::Shape shape = source.streamShape(device);
    input = AudioBufferListStorage(shape.inputChannels, kMaxBufferFrames);
    output = AudioBufferListStorage(shape.outputChannels, kMaxBufferFrames);
    {
        std::lock_guard clock(clockMutex);
        quit = false;
        threadActive = true;
        permits = 0;
    }
    thread = std::thread(&IOEngine::run, this);
}

void IOEngine::joinThread()
{
    if (!thread.joinable())
        return;
    {
        std::lock_guard clock(clockMutex);
        quit = true;
        joinPending = true;
    }
    clockWake.notify_all();
    thread.join();
    std::lock_guard clock(clockMutex);
    joinPending = false;
}

void IOEngine::stopThreadIfIdle()
{
    {
        std::lock_guard clock(clockMutex);
        if (!thread.joinable() || anyStarted())
            return;
    }
    joinThread();
    // A procedure may have started itself again while the thread was ending.
    if (!isShutDown && anyStarted())
        ensureThread();
}

void IOEngine::quitIfIdle()
{
    {
        std::lock_guard clock(clockMutex);
        if (anyStarted())
            return;
        quit = true;
    }
    clockWake.notify_all();
}

void IOEngine::clockChanged()
{
    {
        std::lock_guard clock(clockMutex);
        permits = 0;
        napOver = true;
    }
    clockWake.notify_all();
}

void IOEngine::worldChanged()
{
    {
        std::lock_guard clock(clockMutex);
        napOver = true;
    }
    clockWake.notify_all();
}

bool IOEngine::runCycles(int count, std::chrono::milliseconds timeout)
{
    std::unique_lock clock(clockMutex);
    if (!threadActive || quit || count <= 0)
        return count <= 0;
    // On the real-time clock the cycles come anyway; only the manual one
    // needs them granted.
    const bool manual = manualClock.load();
    const UInt64 target = completed + (manual ? permits : 0) + UInt64(count);
    if (manual)
        permits += UInt64(count);
    clockWake.notify_all();
    clockWake.wait_for(clock, timeout, [&] { return completed >= target || !threadActive; });
    return completed >= target;
}

// Waits for the next cycle: its deadline on the real-time clock (after a
// quiet cycle, the end of a nap), a granted cycle on the manual one. False
// when the thread is to end.
bool IOEngine::waitForCycle(SteadyClock::time_point& deadline, bool quiet)
{
    std::unique_lock clock(clockMutex);
    SteadyClock::time_point napEnd{};
    bool napping = quiet && !napOver;
    napOver = false;
    for (;;) {
        if (quit)
            return false;
        if (manualClock.load()) {
            if (permits > 0) {
                --permits;
                return true;
            }
            clockWake.wait(clock);
            deadline = SteadyClock::now();
            continue;
        }
        const auto now = SteadyClock::now();
        if (napOver) {
            napOver = false;
            napping = false;
        }
        if (napping && napEnd == SteadyClock::time_point{})
            napEnd = now + kQuietNap;
        if (napping && now >= napEnd)
            napping = false;
        if (!napping && now >= deadline)
            return true;
        clockWake.wait_until(clock, napping ? std::max(deadline, napEnd) : deadline);
    }
}

void IOEngine::run()
{
    ioThreadId.store(std::this_thread::get_id());
    SteadyClock::time_point deadline = SteadyClock::now();
    bool quiet = false;
    while (waitForCycle(deadline, quiet)) {
        const IOCycleSource::Cycle cycle = source.prepareCycle(device, frameCounter, input);
        output.setFrames(cycle.frames);
        if (cycle.callProcedures)
            callProcedures();
        frameCounter += cycle.frames;
        {
            std::lock_guard clock(clockMutex);
            ++completed;
        }
        clockWake.notify_all();

        const double rate = cycle.rate > 0 ? cycle.rate : 48000.0;
        const auto period = std::chrono::duration_cast<SteadyClock::duration>(
            std::chrono::duration<double>(double(cycle.frames > 0 ? cycle.frames : 512) / rate));
        deadline += period;
        const auto now = SteadyClock::now();
        // Cycles that fell due during a nap are run back to back; a thread
        // that fell far behind (a debugger, a loaded machine) catches up at once.
        quiet = cycle.quiet && deadline > now;
        if (deadline + 8 * period + kQuietNap < now)
            deadline = now;
    }
    ioThreadId.store(std::thread::id());
    {
        std::lock_guard clock(clockMutex);
        threadActive = false;
    }
    clockWake.notify_all();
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
            const AudioBufferList* in = input.bufferCount() > 0 ? input.list() : nullptr;
            proc(device, in, output.list(), clientData);
        }
        slot.busy.store(false, std::memory_order_release);
    }
}

} // namespace quilvaron::coreaudio::detail
