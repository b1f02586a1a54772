// The IO procedures of the capture, the microphone and the level meter
// allocate nothing and take no lock, whatever the shape of the cycle.
#include "AllocationCounter.h"
#include "AudioLevelMeter.h"
#include "CoreAudioTapSource.h"
#include "InputCapture.h"
#include "LockCounter.h"
#include "SampleRing.h"

#include "coreaudio/AudioBufferListStorage.h"
#include "coreaudio/HardwareModel.h"

#include <cmath>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::AllocationCounter;
using quilvaron::test::LockCounter;

// The control for the zero counts in the tests below: a counter that missed locks would pass them
// all. The mutex exists before the counter, and the inner scope ends before the count is read, so
// one acquire and release pair has to count as exactly 1.
TEST(RealTimeCapture, TheLockCounterSeesALock)
{
    std::mutex mutex;
    LockCounter counter;
    {
        std::lock_guard lock(mutex);
    }
    EXPECT_EQ(counter.count(), 1);
}

// Calls the IO procedure directly, with the source itself as client data, so no device has to run.
// Nothing reads the source's ring meanwhile, which lets it fill up and puts the refusal of samples
// under the counters too.
TEST(RealTimeCapture, CaptureCyclesAllocateNothingAndTakeNoLock)
{
    CoreAudioTapSource source;
    // Three shapes of a cycle: one interleaved stereo buffer, one mono buffer of 10000 frames, and
    // twenty mono buffers. The parentheses in the last one matter: (20, 1) is twenty ones, while
    // {20, 1} would be two buffers.
    std::vector<AudioBufferListStorage> inputs;
    inputs.emplace_back(std::vector<UInt32>{2}, 512);
    inputs.emplace_back(std::vector<UInt32>{1}, 10000);
    inputs.emplace_back(std::vector<UInt32>(20, 1), 512);
    for (AudioBufferListStorage& input : inputs) {
        input.setFrames(input.capacityFrames());
        input.fillWithZeros();
    }
    AudioBufferListStorage output({2}, 512);
    output.setFrames(512);

    // The counters start only after every buffer list is built, since building them allocates.
    AllocationCounter allocations;
    LockCounter locks;
    // With three inputs taken in turn, each shape comes up 100 times.
    for (int cycle = 0; cycle < 300; ++cycle) {
        AudioBufferListStorage& input = inputs[cycle % inputs.size()];
        CoreAudioTapSource::ioProc(kUnknownObject, input.list(), output.list(), &source);
    }
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(locks.count(), 0);
    // Cycles whose samples found no room still count as callbacks.
    EXPECT_EQ(source.callbackCount(), 300u);
    EXPECT_GT(source.overrunCount(), 0u) << "the full ring was part of the run";
}

namespace {

// The hardware model is shared by the whole process, so it is reset on both sides of a test;
// devices left behind would upset the lookups that expect exactly one.
class RealTimeProcedures : public ::testing::Test {
protected:
    void SetUp() override
    {
        HardwareModel::shared().reset();
        HardwareModel::shared().setIOClock(IOClock::Manual);
    }
    void TearDown() override { HardwareModel::shared().reset(); }

    // The one procedure of the device, to be called on this thread: the
    // device's own IO thread waits for cycles that the test never grants.
    static IOProcedureInfo onlyProcedure(AudioObjectID device)
    {
        const QList<IOProcedureInfo> procedures = HardwareModel::shared().ioProcedures(device);
        EXPECT_EQ(procedures.size(), 1);
        // For an empty list value(0) gives a default-constructed entry instead of reading out of
        // range.
        return procedures.value(0);
    }
};

TEST_F(RealTimeProcedures, MicrophoneCyclesWithRateConversionAllocateNothingAndTakeNoLock)
{
    DeviceSpec spec;
    spec.uid = QStringLiteral("Mic");
    spec.inputChannels = 2;
    // Differs from the target rate of 48000 below, so each cycle goes through the conversion: 512
    // frames become about 557.
    spec.nominalRate = 44100;
    spec.defaultInput = true;
    const AudioObjectID mic = HardwareModel::shared().addDevice(spec);
    InputCapture capture;
    capture.setTargetRate(48000);
    ASSERT_TRUE(capture.start());
    const IOProcedureInfo procedure = onlyProcedure(mic);
    ASSERT_NE(procedure.proc, nullptr);

    std::vector<AudioBufferListStorage> inputs;
    inputs.emplace_back(std::vector<UInt32>{2}, 512);
    inputs.emplace_back(std::vector<UInt32>(3, 1), 512);
    inputs.emplace_back(std::vector<UInt32>{1}, 10000);
    for (AudioBufferListStorage& input : inputs) {
        input.setFrames(input.capacityFrames());
        for (UInt32 b = 0; b < input.bufferCount(); ++b)
            std::fill_n(input.samples(b), input.capacityFrames() * input.channels(b), 0.25f);
    }
    AudioBufferListStorage output({2}, 512);
    output.setFrames(512);

    AllocationCounter allocations;
    LockCounter locks;
    for (int cycle = 0; cycle < 300; ++cycle)
        procedure.proc(mic, inputs[cycle % inputs.size()].list(), output.list(), procedure.clientData);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(locks.count(), 0);
    // Half the capacity is bound enough, because a block that does not fit is refused whole and
    // can leave the ring short of full.
    EXPECT_GT(capture.ring()->available(), SampleRing::Capacity / 2) << "the full ring was part of the run";
}

TEST_F(RealTimeProcedures, MeterCyclesOfFortyTapsAllocateNothingAndTakeNoLock)
{
    QList<uint> processes;
    for (int i = 0; i < AudioLevelMeter::MaxProcesses; ++i) {
        ProcessSpec spec;
        spec.pid = 7000 + i;
        spec.bundleId = QStringLiteral("org.example.p%1").arg(i);
        processes.append(HardwareModel::shared().addProcess(spec));
    }
    AudioLevelMeter meter;
    meter.setProcesses(processes);
    const QList<AggregateInfo> aggregates = HardwareModel::shared().aggregateDevices();
    ASSERT_EQ(aggregates.size(), 1);
    const IOProcedureInfo procedure = onlyProcedure(aggregates.front().id);

    AudioBufferListStorage input(std::vector<UInt32>(AudioLevelMeter::MaxProcesses, 2),
                                 AudioLevelMeter::BufferFrames);
    input.setFrames(AudioLevelMeter::BufferFrames);
    // Each buffer gets its own constant level, 0.01 for the first and 0.01 more for each one after
    // it. The buffers are stereo, hence two samples per frame.
    for (UInt32 b = 0; b < input.bufferCount(); ++b)
        std::fill_n(input.samples(b), 2 * AudioLevelMeter::BufferFrames, 0.01f * float(b + 1));
    AudioBufferListStorage output({2}, AudioLevelMeter::BufferFrames);
    output.setFrames(AudioLevelMeter::BufferFrames);

    AllocationCounter allocations;
    LockCounter locks;
    for (int cycle = 0; cycle < 50; ++cycle)
        procedure.proc(aggregates.front().id, input.list(), output.list(), procedure.clientData);
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(locks.count(), 0);
    // The last of forty buffers holds 0.01 x 40 = 0.4, about -7.96 dB, so this also shows that the
    // last tap is credited to the last process. The literal fits only while MaxProcesses is 40.
    EXPECT_NEAR(meter.levelDb(processes.back()), 20.0 * std::log10(0.4), 1e-3);
}

} // namespace
