/*
 * Exercises the life of IO procedures in the modelled audio hardware: creation, start, stop and
 * destruction, and when and on which thread their calls run. Most tests attach an IORecorder
 * through a RunningProc, let cycles pass and compare what the recorder noted. On the fixture's
 * manual clock, runIOCycles grants cycles and the counts are exact once it returns; tests that
 * switch to the real-time clock poll an atomic counter instead. The recorder's vectors are filled
 * on the IO thread, so they are read under its mutex, and a test on the real-time clock stops the
 * procedure before taking that mutex.
 */
#include "ModelFixture.h"

#include "Eventually.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quilvaron::coreaudio::test {
namespace {

using namespace std::chrono_literals;
using IOProcedureTest = CoreAudioModelTest;

// The assertion returns from this helper alone: after a failed write the calling test is marked
// failed but still runs on.
void setBufferFrames(AudioObjectID device, UInt32 frames)
{
    const AudioObjectPropertyAddress address = globalAddress(kPropertyBufferFrameSize);
    ASSERT_EQ(AudioObjectSetPropertyData(device, &address, sizeof frames, &frames), kNoError);
}

TEST_F(IOProcedureTest, ProcedureRunsOnAnIOThreadWithItsClientPointerAndTheBufferSize)
{
    const AudioObjectID microphone = addMicrophone(QStringLiteral("Mic"), Signal::sine(440, 0.1), 2);
    // Declared before the RunningProc so that it is destroyed after it: the procedure is stopped
    // and destroyed at the end of the scope while its client pointer is still valid.
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(microphone, recorder));
    ASSERT_TRUE(model().runIOCycles(2));
    // Written while the procedure runs, to show that a running device takes up the new size
    // without a restart.
    setBufferFrames(microphone, 4096);
    ASSERT_TRUE(model().runIOCycles(1));
    proc.stop();

    std::lock_guard lock(recorder.mutex);
    ASSERT_EQ(recorder.calls, 3);
    EXPECT_EQ(recorder.lastDevice, microphone);
    for (const std::thread::id& thread : recorder.threads) {
        // Two claims together: all calls share one thread, and that thread is not the one running
        // the test.
        EXPECT_EQ(thread, recorder.threads.front());
        EXPECT_NE(thread, std::this_thread::get_id());
    }
    // Frames times two channels times four bytes per float, in a single interleaved buffer: 4096
    // bytes for 512 frames, 32768 for 4096.
    const std::vector<UInt32> small{512 * 2 * 4}, large{4096 * 2 * 4};
    EXPECT_EQ(recorder.byteSizes[0], small);
    // Calls 0 and 1 ran before the size was changed, so index 2 is the first call that can show
    // it.
    EXPECT_EQ(recorder.byteSizes[2], large);
    EXPECT_EQ(recorder.channels[0], std::vector<UInt32>{2});
}

TEST_F(IOProcedureTest, ManualClockRunsExactlyTheCyclesGranted)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(speakers, recorder));
    // Starting alone makes no call on the manual clock; a cycle has to be granted first.
    EXPECT_EQ(recorder.calls, 0);
    ASSERT_TRUE(model().runIOCycles(5));
    EXPECT_EQ(recorder.calls, 5);
    // This overload grants cycles to one device, on top of the five granted to all running
    // devices: 5 + 2 = 7.
    ASSERT_TRUE(model().runIOCycles(speakers, 2));
    EXPECT_EQ(recorder.calls, 7);
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.bufferCounts[0], 0u); // an output-only device has no input
}

TEST_F(IOProcedureTest, TheProceduresOfADeviceCanBeListedWithTheirClientPointers)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    EXPECT_TRUE(model().ioProcedures(speakers).isEmpty());
    IORecorder first;
    IORecorder second;
    RunningProc one;
    RunningProc two;
    ASSERT_TRUE(one.start(speakers, first));
    ASSERT_TRUE(two.start(speakers, second));
    const QList<IOProcedureInfo> procedures = model().ioProcedures(speakers);
    ASSERT_EQ(procedures.size(), 2);
    // Both entries share the same function, so only the client pointer tells the two procedures
    // apart.
    EXPECT_EQ(procedures[0].proc, &IORecorder::proc);
    EXPECT_EQ(procedures[0].clientData, &first);
    EXPECT_EQ(procedures[1].clientData, &second);
    // RunningProc::stop also destroys the id, which is why the list shrinks and the second
    // procedure moves to the front.
    one.stop();
    ASSERT_EQ(model().ioProcedures(speakers).size(), 1);
    EXPECT_EQ(model().ioProcedures(speakers).front().clientData, &second);
    // The system object is not a device; asking for its procedures gives an empty list.
    EXPECT_TRUE(model().ioProcedures(kSystemObject).isEmpty());
}

TEST_F(IOProcedureTest, ObjectCallsAreCountedSuccessfulOrNot)
{
    // The counts below are differences from this starting value.
    const int start = model().objectCallCount();
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID tap = makeTap(globalTap());
    EXPECT_EQ(model().objectCallCount(), start + 1) << "adding a device is no call; the tap is";
    IORecorder recorder;
    {
        RunningProc proc;
        ASSERT_TRUE(proc.start(speakers, recorder)); // create and start
    } // stop and destroy
    // One call for the tap, then create, start, stop and destroy for the procedure: 1 + 4 = 5.
    EXPECT_EQ(model().objectCallCount(), start + 5);
    EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), kNoError);
    EXPECT_NE(AudioHardwareDestroyProcessTap(tap), kNoError) << "already gone";
    // The failed second destroy counts as much as the first: 5 + 2 = 7.
    EXPECT_EQ(model().objectCallCount(), start + 7);
    UInt32 frames = 0;
    const AudioObjectPropertyAddress address = globalAddress(kPropertyBufferFrameSize);
    UInt32 size = sizeof frames;
    // The status is ignored because only the call count matters here.
    AudioObjectGetPropertyData(speakers, &address, &size, &frames);
    EXPECT_EQ(model().objectCallCount(), start + 7) << "property reads are not counted";
    model().reset();
    EXPECT_EQ(model().objectCallCount(), 0);
}

// On the real-time clock the k-th call comes k buffer periods or more after
// the start (the first waits for the device's next cycle), never earlier. A
// device that hears a tone is called once per period; one that hears nothing
// gets the same calls in bunches, napping in between, since nothing it
// delivers is late for anyone.
TEST_F(IOProcedureTest, RealTimeClockCallsOncePerBufferPeriodAndNeverEarly)
{
    model().setIOClock(IOClock::RealTime);
    const AudioObjectID microphone = addMicrophone(QStringLiteral("Mic"), Signal::sine(440, 0.1));
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    // About 10.67 ms, from 512 frames at 48000 per second.
    const double period = 512.0 / 48000.0;
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "hears nothing" : "hears a tone");
        IORecorder recorder;
        RunningProc proc;
        // Taken before the start, so the time measured to a call is never shorter than the true
        // one, and a slow start cannot make a call look early.
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(proc.start(quiet ? speakers : microphone, recorder));
        ASSERT_EVENTUALLY(recorder.calls >= 60, 10000);
        // Stop before locking: the stop waits for a call in progress, and that call needs the
        // recorder's mutex to finish. With the lock already held, both would wait for ever.
        proc.stop();

        std::lock_guard lock(recorder.mutex);
        double longestGap = 0;
        // Index k counts from zero, so times[k] must lie at least k periods after the start, less
        // one per cent. For k = 10 that is 0.99 * 10 * 10.67 ms, about 105.6 ms.
        for (std::size_t k = 1; k < recorder.times.size(); ++k) {
            const double sinceStart = std::chrono::duration<double>(recorder.times[k] - started).count();
            ASSERT_GE(sinceStart, 0.99 * double(k) * period) << "call " << k << " came early";
            longestGap = std::max(
                longestGap, std::chrono::duration<double>(recorder.times[k] - recorder.times[k - 1]).count());
        }
        if (quiet) {
            // Index 59 lies some 59 periods, about 629 ms, after the start, so naps of a quarter
            // second must leave at least one long gap among the recorded times.
            EXPECT_GE(longestGap, 0.2) << "60 calls span more than one nap of a quarter second";
        }
    }
}

// Sleeps inside its call, so that a stop has a call to wait for.
struct SlowProcedure {
    // Counts finished calls; it goes up only after the sleep.
    std::atomic<int> calls{0};
    std::atomic<bool> inside{false};

    static OSStatus proc(AudioObjectID, const AudioBufferList*, AudioBufferList*, void* clientData)
    {
        auto* self = static_cast<SlowProcedure*>(clientData);
        // Raised before the sleep, so whoever sees it has most of 20 ms in which to make a stop or
        // destroy arrive during the call.
        self->inside = true;
        std::this_thread::sleep_for(20ms);
        // Counted before inside drops, so that a caller who finds inside false also finds this
        // call in the count.
        self->calls.fetch_add(1);
        self->inside = false;
        return kNoError;
    }
};

TEST_F(IOProcedureTest, StopAndDestroyWaitForTheCallInProgressAndNoCallFollows)
{
    model().setIOClock(IOClock::RealTime);
    // Runs the same scenario twice: once ending the slow procedure with a stop, once destroying it
    // while it is still started.
    for (const bool destroyWithoutStop : {false, true}) {
        SCOPED_TRACE(destroyWithoutStop ? "destroy" : "stop");
        // A device that hears a tone runs once per period, without naps.
        const AudioObjectID speakers =
            addMicrophone(destroyWithoutStop ? QStringLiteral("B") : QStringLiteral("A"), Signal::sine(440, 0.1));
        // A second procedure keeps the device and its thread running, so only
        // the stop's own wait can keep the slow call from outliving it.
        IORecorder companion;
        RunningProc other;
        ASSERT_TRUE(other.start(speakers, companion));
        // Lives on the test's stack, so the IO thread may touch it only until the stop or destroy
        // below has returned.
        SlowProcedure slow;
        AudioDeviceIOProcID id = nullptr;
        ASSERT_EQ(AudioDeviceCreateIOProcID(speakers, &SlowProcedure::proc, &slow, &id), kNoError);
        ASSERT_EQ(AudioDeviceStart(speakers, id), kNoError);
        // Waits until the IO thread is within the call; a stop issued earlier might find nothing
        // to wait for.
        while (!slow.inside)
            std::this_thread::yield();

        if (destroyWithoutStop) {
            ASSERT_EQ(AudioDeviceDestroyIOProcID(speakers, id), kNoError);
        } else {
            ASSERT_EQ(AudioDeviceStop(speakers, id), kNoError);
        }
        // The flag falls only at the end of the call, so false here shows that the stop or destroy
        // did not return in the middle of it.
        EXPECT_FALSE(slow.inside);
        // The baseline is read after the return, so it includes the call that was waited for; any
        // later increase would be a call that followed.
        const int calls = slow.calls;
        const int companionCalls = companion.calls;
        // The companion comes after it in every cycle, so three more cycles
        // without a call are proof enough.
        ASSERT_EVENTUALLY(companion.calls >= companionCalls + 3, 10000);
        EXPECT_EQ(slow.calls, calls);
        // A stop leaves the id valid and still to be destroyed; in the other branch it is already
        // gone.
        if (!destroyWithoutStop) {
            EXPECT_EQ(AudioDeviceDestroyIOProcID(speakers, id), kNoError);
        }
        // Only the companion's procedure is left, and once that is stopped too the device counts
        // as no longer running.
        EXPECT_EQ(model().ioProcCount(speakers), 1);
        other.stop();
        EXPECT_FALSE(model().isDeviceRunning(speakers));
    }
}

// Stops itself in every call, after a pause: with one, a stop or destroy from
// outside can arrive while the call is still under way.
struct StopsItself {
    // The device, id and pause are plain fields read on the IO thread. They must be set before
    // AudioDeviceStart and left alone while calls can run.
    AudioObjectID device = kUnknownObject;
    AudioDeviceIOProcID id = nullptr;
    std::chrono::milliseconds pause{0};
    std::atomic<bool> inside{false};
    std::atomic<int> calls{0};
    // Starts as an error, so that kNoError later proves the stop inside the call was made and
    // succeeded.
    std::atomic<OSStatus> stopStatus{kErrorUnspecified};

    static OSStatus proc(AudioObjectID, const AudioBufferList*, AudioBufferList*, void* clientData)
    {
        auto* self = static_cast<StopsItself*>(clientData);
        self->inside = true;
        std::this_thread::sleep_for(self->pause);
        // This stop is made from within the call it would otherwise have to wait for, so it must
        // return without waiting; waiting would block the IO thread on itself.
        self->stopStatus = AudioDeviceStop(self->device, self->id);
        // Counted only after stopStatus is stored: tests wait for calls to change and then read
        // the status, which in the other order could still be the initial error.
        self->calls.fetch_add(1);
        self->inside = false;
        return kNoError;
    }
};

TEST_F(IOProcedureTest, ProcedureCanStopItselfAndIsNotCalledAgain)
{
    model().setIOClock(IOClock::RealTime);
    StopsItself self;
    self.device = addMicrophone(QStringLiteral("Mic"), Signal::sine(440, 0.1));
    // The id is written straight into the object, where the procedure will look for it when it
    // stops itself.
    ASSERT_EQ(AudioDeviceCreateIOProcID(self.device, &StopsItself::proc, &self, &self.id), kNoError);
    ASSERT_EQ(AudioDeviceStart(self.device, self.id), kNoError);
    // Once the count is 1 the inner stop has returned, so the status and the running state below
    // are settled.
    while (self.calls == 0)
        std::this_thread::yield();
    EXPECT_EQ(self.stopStatus, kNoError);
    EXPECT_FALSE(model().isDeviceRunning(self.device));

    // While another procedure keeps the device running, it is not called.
    IORecorder companion;
    RunningProc other;
    // Starting the companion sets the device running again, with the stopped procedure still
    // registered on it.
    ASSERT_TRUE(other.start(self.device, companion));
    ASSERT_EVENTUALLY(companion.calls >= 3, 10000);
    other.stop();
    // Three or more cycles went by for the companion, yet the count is still the 1 from before.
    EXPECT_EQ(self.calls, 1);

    // And it can be started again from outside.
    ASSERT_EQ(AudioDeviceStart(self.device, self.id), kNoError);
    // The second start leads to a second call, in which the procedure stops itself again.
    while (self.calls < 2)
        std::this_thread::yield();
    // The second call may not have returned yet when its count is seen; the destroy waits for it,
    // so self can safely leave the scope.
    EXPECT_EQ(AudioDeviceDestroyIOProcID(self.device, self.id), kNoError);
}

TEST_F(IOProcedureTest, DestroyFromOutsideWhileTheProcedureStopsItselfReturnsAfterTheCall)
{
    model().setIOClock(IOClock::RealTime);
    StopsItself self;
    // Long enough for the destroy below to arrive while the procedure sleeps, before it reaches
    // its own stop.
    self.pause = 20ms;
    // The first call is the one that matters here, so an output that hears nothing will do, naps
    // or not.
    self.device = addOutput(QStringLiteral("Speakers"));
    ASSERT_EQ(AudioDeviceCreateIOProcID(self.device, &StopsItself::proc, &self, &self.id), kNoError);
    ASSERT_EQ(AudioDeviceStart(self.device, self.id), kNoError);
    while (!self.inside)
        std::this_thread::yield();
    EXPECT_EQ(AudioDeviceDestroyIOProcID(self.device, self.id), kNoError);
    // The destroy must outlast the whole call, including the inner stop that runs while the
    // destroy is already waiting.
    EXPECT_FALSE(self.inside);
    // One finished call and no second: the count goes up after the inner stop, so 1 also shows
    // that the call ran to its end.
    EXPECT_EQ(self.calls, 1);
    EXPECT_FALSE(model().isDeviceRunning(self.device));
}

// Notes which device each call was for, in the order of the calls.
struct CallOrder {
    // Guards both vectors, which get one entry each per call and so stay in step.
    std::mutex mutex;
    std::vector<AudioObjectID> devices;
    std::vector<std::thread::id> threads;

    static OSStatus proc(AudioObjectID device, const AudioBufferList*, AudioBufferList*, void* clientData)
    {
        auto* self = static_cast<CallOrder*>(clientData);
        // One CallOrder is the client of procedures on two devices, so the entries of both go into
        // a single sequence.
        std::lock_guard lock(self->mutex);
        self->devices.push_back(device);
        self->threads.push_back(std::this_thread::get_id());
        return kNoError;
    }
};

// One IO thread serves every running device, each cycle at the device's own
// buffer size; the cycles granted to several devices at once run in turn.
TEST_F(IOProcedureTest, RunningDevicesShareOneIOThreadAndTakeTurnsEachWithItsBufferSize)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID microphone = addMicrophone(QStringLiteral("Mic"), Signal());
    // Twice the speakers' 512 frames, so a buffer size shared between the devices would show in
    // the recorded byte sizes.
    setBufferFrames(microphone, 1024);
    IORecorder atSpeakers, atMicrophone;
    RunningProc first, second;
    ASSERT_TRUE(first.start(speakers, atSpeakers));
    ASSERT_TRUE(second.start(microphone, atMicrophone));
    CallOrder order;
    // A second procedure on each device, both with the same client. The two recorders cannot tell
    // which device went first, but this shared list can.
    AudioDeviceIOProcID atEach[2] = {nullptr, nullptr};
    const AudioObjectID devices[2] = {speakers, microphone};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(AudioDeviceCreateIOProcID(devices[i], &CallOrder::proc, &order, &atEach[i]), kNoError);
        ASSERT_EQ(AudioDeviceStart(devices[i], atEach[i]), kNoError);
    }
    // Three cycles for each of the two running devices, six entries in the shared order.
    ASSERT_TRUE(model().runIOCycles(3));
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(AudioDeviceDestroyIOProcID(devices[i], atEach[i]), kNoError);

    EXPECT_EQ(atSpeakers.calls, 3);
    EXPECT_EQ(atMicrophone.calls, 3);
    // The recorders' procedures are still started here, but no call can come without a granted
    // cycle. The locks are declared last, so they are released before the RunningProc destructors
    // run.
    std::lock_guard lockA(atSpeakers.mutex);
    std::lock_guard lockB(atMicrophone.mutex);
    std::lock_guard lockOrder(order.mutex);
    EXPECT_EQ(atSpeakers.threads.front(), atMicrophone.threads.front());
    // 1024 frames of one channel at four bytes each, 4096 bytes, while the speakers keep their own
    // size.
    EXPECT_EQ(atMicrophone.byteSizes.front(), std::vector<UInt32>{1024 * 4});
    // Strict alternation: a model that ran all three cycles of one device before the other would
    // give three equal entries in a row.
    EXPECT_EQ(order.devices, (std::vector<AudioObjectID>{speakers, microphone, speakers, microphone, speakers,
                                                         microphone}));
}

// Devices of one rate and buffer size fall due together, however far apart
// they started: one wake-up serves both.
TEST_F(IOProcedureTest, DevicesWithTheSamePeriodAreCalledInTheSameWakeUp)
{
    using Clock = std::chrono::steady_clock;
    model().setIOClock(IOClock::RealTime);
    const AudioObjectID first = addMicrophone(QStringLiteral("A"), Signal::sine(440, 0.1));
    const AudioObjectID second = addMicrophone(QStringLiteral("B"), Signal::sine(660, 0.1));
    const double period = 512.0 / 48000.0;
    IORecorder starter;
    RunningProc firstProc;
    ASSERT_TRUE(firstProc.start(first, starter));

    // The second starts once the first has run five times and lies between a
    // third and two thirds of a period past its last call, so that starting
    // on its own beat would put its calls far from the first's.
    const auto giveUp = Clock::now() + std::chrono::seconds(10);
    for (;;) {
        const Clock::time_point now = Clock::now();
        {
            // Held only within this block, so that the IO thread can record its next call while
            // this loop yields.
            std::lock_guard lock(starter.mutex);
            if (starter.times.size() >= 5) {
                // The time was read before the lock was taken. A call recorded in between makes
                // the phase negative, which fails the test below and simply leads to another
                // round.
                const double phase = std::chrono::duration<double>(now - starter.times.back()).count() / period;
                // Between about 3.6 and 7.1 ms after the last call, with a period of 10.67 ms.
                if (phase > 1.0 / 3 && phase < 2.0 / 3)
                    break;
            }
        }
        // Gives up after ten seconds, so that a device that never runs fails the test instead of
        // hanging it.
        ASSERT_LT(now, giveUp) << "the first device never reached the moment to start the second";
        std::this_thread::yield();
    }
    IORecorder later;
    RunningProc secondProc;
    ASSERT_TRUE(secondProc.start(second, later));
    // The loop below leaves out the first call, so 41 calls give at least 40 distances and the
    // median exists.
    ASSERT_EVENTUALLY(later.calls >= 41, 10000);
    firstProc.stop();
    secondProc.stop();

    std::lock_guard lockA(starter.mutex);
    std::lock_guard lockB(later.mutex);
    // How far each call of the later device lies from the nearest call of the
    // first: the median is robust against a few calls that a loaded machine
    // pulled apart.
    std::vector<double> distances;
    for (std::size_t k = 1; k < later.times.size(); ++k) {
        // One second, far more than a period, as the value to beat.
        double nearest = 1.0;
        for (const auto& time : starter.times)
            nearest = std::min(nearest, std::abs(std::chrono::duration<double>(later.times[k] - time).count()));
        distances.push_back(nearest);
    }
    // Puts only the middle element in place, which is all a median needs: of 40 distances, index
    // 20 holds the 21st smallest.
    std::nth_element(distances.begin(), distances.begin() + distances.size() / 2, distances.end());
    // A quarter period is about 2.7 ms. Had the second device kept the beat of its own start, its
    // calls would lie at least about a third of a period, 3.6 ms, from the nearest call of the
    // first.
    EXPECT_LT(distances[distances.size() / 2], period / 4);
}

// Each device keeps its own period, whatever else runs: the k-th call comes
// k of its periods or more after its start, never earlier, and a device that
// hears nothing naps while the others go on.
TEST_F(IOProcedureTest, DevicesOfDifferentPeriodsEachKeepTheirOwnAndNeverComeEarly)
{
    model().setIOClock(IOClock::RealTime);
    const AudioObjectID fast = addMicrophone(QStringLiteral("Fast"), Signal::sine(440, 0.1));
    const AudioObjectID slow = addMicrophone(QStringLiteral("Slow"), Signal::sine(440, 0.1));
    // With the 1024 frames set next, the period becomes 1024 / 44100 s, about 23.2 ms against
    // 10.67 ms for the others, and not a whole multiple of it.
    ASSERT_TRUE(model().setNominalSampleRate(slow, 44100));
    setBufferFrames(slow, 1024);
    const AudioObjectID quiet = addOutput(QStringLiteral("Speakers"));
    struct Case {
        AudioObjectID device;
        double period;
        // Must stay ahead of proc: members are destroyed in reverse order, so the procedure ends
        // before the recorder it writes to.
        IORecorder recorder;
        RunningProc proc;
        std::chrono::steady_clock::time_point started{};
    };
    Case cases[3] = {{fast, 512.0 / 48000.0, {}, {}, {}}, {slow, 1024.0 / 44100.0, {}, {}, {}},
                     {quiet, 512.0 / 48000.0, {}, {}, {}}};
    // By reference, since start hands the address of the recorder to the model and it has to stay
    // the same until the stop.
    for (Case& c : cases) {
        // Each device is measured from its own start, taken just before it.
        c.started = std::chrono::steady_clock::now();
        ASSERT_TRUE(c.proc.start(c.device, c.recorder));
    }
    // The fast device is not waited for; its count is checked at the end. Forty slow periods hold
    // about 87 fast ones, and 0.8 of that, cut down to 69, is the least it must have reached.
    ASSERT_EVENTUALLY(cases[1].recorder.calls >= 40 && cases[2].recorder.calls >= 60, 10000);
    for (Case& c : cases)
        c.proc.stop();

    for (Case& c : cases) {
        SCOPED_TRACE(c.device == fast ? "fast" : c.device == slow ? "slow" : "quiet");
        std::lock_guard lock(c.recorder.mutex);
        double longestGap = 0;
        for (std::size_t k = 1; k < c.recorder.times.size(); ++k) {
            const double sinceStart = std::chrono::duration<double>(c.recorder.times[k] - c.started).count();
            // The same bound as for a device running alone, with this device's period: another
            // device's wake-up must not bring a call forward.
            ASSERT_GE(sinceStart, 0.99 * double(k) * c.period) << "call " << k << " came early";
            longestGap = std::max(longestGap, std::chrono::duration<double>(c.recorder.times[k]
                                                                             - c.recorder.times[k - 1])
                                                  .count());
        }
        // Only the quiet device has to show a long gap, which proves that it napped although the
        // shared IO thread was busy with the others.
        if (c.device == quiet) {
            EXPECT_GE(longestGap, 0.2) << "it napped";
        }
    }
    // Started together, the fast device has had its share of calls meanwhile.
    EXPECT_GE(cases[0].recorder.calls, int(0.8 * 40 * cases[1].period / cases[0].period));
}

TEST_F(IOProcedureTest, TwoProceduresOnOneDeviceAreBothCalledAndStopSeparately)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    IORecorder a, b;
    RunningProc first, second;
    ASSERT_TRUE(first.start(speakers, a));
    ASSERT_TRUE(second.start(speakers, b));
    EXPECT_EQ(model().ioProcCount(speakers), 2);
    ASSERT_TRUE(model().runIOCycles(2));
    first.stop();
    // A device runs as long as one started procedure is left on it.
    EXPECT_TRUE(model().isDeviceRunning(speakers));
    ASSERT_TRUE(model().runIOCycles(2));
    // The first took part in the first two cycles only, the second in all four.
    EXPECT_EQ(a.calls, 2);
    EXPECT_EQ(b.calls, 4);
    EXPECT_EQ(model().ioProcCount(speakers), 1);
}

TEST_F(IOProcedureTest, DeadDeviceRunsNoProceduresUntilItIsAliveAgain)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(speakers, recorder));
    model().setDeviceAlive(speakers, false);
    // The grant succeeds although no procedure is called: a dead device uses up its cycles in
    // silence.
    ASSERT_TRUE(model().runIOCycles(3));
    EXPECT_EQ(recorder.calls, 0);
    model().setDeviceAlive(speakers, true);
    ASSERT_TRUE(model().runIOCycles(3));
    // Exactly three, not six: the cycles granted while the device was dead are not made up for.
    EXPECT_EQ(recorder.calls, 3);
}

TEST_F(IOProcedureTest, RemovingARunningDeviceEndsItsProcedures)
{
    const AudioObjectID microphone = addMicrophone(QStringLiteral("Mic"), Signal());
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(microphone, recorder));
    ASSERT_TRUE(model().runIOCycles(1));
    ASSERT_TRUE(model().removeDevice(microphone));
    // A removed device is not running, so cycles cannot be granted to it by its id.
    EXPECT_FALSE(model().runIOCycles(microphone, 1));
    // The removal took the procedure with it, so both calls fail on the object rather than finding
    // an id to act on.
    EXPECT_EQ(AudioDeviceStop(microphone, proc.id), kErrorBadObject);
    EXPECT_EQ(AudioDeviceDestroyIOProcID(microphone, proc.id), kErrorBadObject);
    // RunningProc::stop returns at once on a null id, so the end of the scope makes no further
    // calls with the dead one.
    proc.id = nullptr;
    EXPECT_EQ(recorder.calls, 1);
}

TEST_F(IOProcedureTest, BadCallsAndInjectedFaultsFail)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID other = addOutput(QStringLiteral("Other"), false);
    IORecorder recorder;
    AudioDeviceIOProcID id = nullptr;
    EXPECT_EQ(AudioDeviceCreateIOProcID(31337, &IORecorder::proc, &recorder, &id), kErrorBadObject);
    // A failed create leaves the caller's id null, so it cannot be mistaken for a valid one.
    EXPECT_EQ(id, nullptr);
    EXPECT_NE(AudioDeviceCreateIOProcID(speakers, nullptr, &recorder, &id), kNoError);

    // The fault hits only the next create: the same call fails once and then succeeds.
    model().failNext(HardwareOperation::CreateIOProcID);
    EXPECT_NE(AudioDeviceCreateIOProcID(speakers, &IORecorder::proc, &recorder, &id), kNoError);
    EXPECT_EQ(id, nullptr);
    ASSERT_EQ(AudioDeviceCreateIOProcID(speakers, &IORecorder::proc, &recorder, &id), kNoError);
    ASSERT_NE(id, nullptr);

    EXPECT_EQ(AudioDeviceStart(other, id), kErrorBadObject); // the id belongs to another device
    // Armed after the refused start above, so that it meets the start with the right device.
    model().failNext(HardwareOperation::DeviceStart);
    EXPECT_NE(AudioDeviceStart(speakers, id), kNoError);
    // A failed start leaves the device stopped but the id usable, as the next start shows.
    EXPECT_FALSE(model().isDeviceRunning(speakers));
    EXPECT_EQ(AudioDeviceStart(speakers, id), kNoError);
    EXPECT_EQ(AudioDeviceStart(speakers, id), kNoError); // starting twice is harmless
    EXPECT_TRUE(model().isDeviceRunning(speakers));

    // A started procedure can be destroyed without a stop; the id is dead from then on, for a
    // second destroy as for a stop.
    EXPECT_EQ(AudioDeviceDestroyIOProcID(speakers, id), kNoError);
    EXPECT_EQ(AudioDeviceDestroyIOProcID(speakers, id), kErrorBadObject);
    EXPECT_EQ(AudioDeviceStop(speakers, id), kErrorBadObject);
    EXPECT_EQ(model().ioProcCount(speakers), 0);
}

TEST_F(IOProcedureTest, RunIOCyclesFailsForADeviceThatIsNotRunning)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    // Naming a device that does not run is an error, whereas the grant to all running devices
    // succeeds when there are none.
    EXPECT_FALSE(model().runIOCycles(speakers, 1));
    EXPECT_TRUE(model().runIOCycles(1)); // no running device: nothing to wait for
}

// Two callers build and tear down taps, aggregates and procedures at once
// (as the capture on the GUI thread and the level meter on its own thread do)
// while IO runs and the world changes under them.
TEST_F(IOProcedureTest, CallersOnTwoThreadsBuildAndTearDownWhileIORuns)
{
    model().setIOClock(IOClock::RealTime);
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID player = addPlayer(1, Signal::sine(1000, 0.5));
    // Both threads count their failed rounds here, and the test compares the total once they have
    // joined.
    std::atomic<int> failures{0};
    // Run by two threads at once; all it shares between them are the player's id and the failure
    // count.
    const auto cycleOfLife = [&](const QString& name) {
        for (int round = 0; round < 15; ++round) {
            AudioObjectID tap = kUnknownObject;
            AudioObjectID aggregate = kUnknownObject;
            AudioDeviceIOProcID id = nullptr;
            IORecorder recorder;
            bool ok = AudioHardwareCreateProcessTap(CATapDescription().initStereoMixdownOfProcesses({player}), &tap)
                == kNoError;
            QString uid;
            // Each step runs only if the ones before it succeeded, because it needs the handle
            // they made. After a failure the rest of the round is skipped and counted once.
            ok = ok && readProperty(tap, kPropertyTapUID, uid) == kNoError;
            // The caller's prefix and the round number keep the UIDs apart, as in meter-0 and
            // capture-0, so the two threads never ask for the same aggregate.
            const QVariantMap description{{kAggregateDeviceUIDKey, name + QString::number(round)},
                                          {kAggregateDeviceIsPrivateKey, 1},
                                          {kAggregateDeviceTapListKey, QVariantList{QVariantMap{{kSubTapUIDKey, uid}}}}};
            ok = ok && AudioHardwareCreateAggregateDevice(description, &aggregate) == kNoError;
            ok = ok && AudioDeviceCreateIOProcID(aggregate, &IORecorder::proc, &recorder, &id) == kNoError;
            ok = ok && AudioDeviceStart(aggregate, id) == kNoError;
            // Waits for one call, to show that the new aggregate really runs; without the check of
            // ok a failed start would spin here for ever.
            while (ok && recorder.calls == 0)
                std::this_thread::yield();
            // Taken down in reverse order of building, so that nothing is destroyed while
            // something built on it remains.
            ok = ok && AudioDeviceStop(aggregate, id) == kNoError;
            ok = ok && AudioDeviceDestroyIOProcID(aggregate, id) == kNoError;
            ok = ok && AudioHardwareDestroyAggregateDevice(aggregate) == kNoError;
            ok = ok && AudioHardwareDestroyProcessTap(tap) == kNoError;
            if (!ok)
                failures.fetch_add(1);
        }
    };
    std::thread meter(cycleOfLife, QStringLiteral("meter-"));
    std::thread changes([&] {
        // Switches the rate between 48000 and 44100 and moves the tone from 500 to 529 Hz, about
        // once a millisecond, while taps and aggregates come and go.
        for (int i = 0; i < 30; ++i) {
            model().setNominalSampleRate(speakers, i % 2 ? 44100 : 48000);
            model().setProcessSignal(player, Signal::sine(500 + i, 0.5));
            std::this_thread::sleep_for(1ms);
        }
    });
    // The second caller is the test's own thread, running alongside the other two.
    cycleOfLife(QStringLiteral("capture-"));
    // Both threads must end before the checks: they use locals of this test by reference, and the
    // lists are only final then.
    meter.join();
    changes.join();

    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(model().taps().isEmpty());
    EXPECT_TRUE(model().aggregateDevices().isEmpty());
    // Handles events still queued for this thread, so that none is left for a later test.
    QCoreApplication::processEvents();
}

} // namespace
} // namespace quilvaron::coreaudio::test
