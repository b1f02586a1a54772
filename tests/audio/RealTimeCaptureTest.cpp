// The capture IO procedure allocates nothing and takes no lock, whatever the
// shape of the cycle.
#include "AllocationCounter.h"
#include "CoreAudioTapSource.h"
#include "LockCounter.h"
#include "SampleRing.h"

#include "coreaudio/AudioBufferListStorage.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::AllocationCounter;
using quilvaron::test::LockCounter;

TEST(RealTimeCapture, TheLockCounterSeesALock)
{
    std::mutex mutex;
    LockCounter counter;
    {
        std::lock_guard lock(mutex);
    }
    EXPECT_EQ(counter.count(), 1);
}

TEST(RealTimeCapture, CaptureCyclesAllocateNothingAndTakeNoLock)
{
    CoreAudioTapSource source;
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

    AllocationCounter allocations;
    LockCounter locks;
    for (int cycle = 0; cycle < 300; ++cycle) {
        AudioBufferListStorage& input = inputs[cycle % inputs.size()];
        CoreAudioTapSource::ioProc(kUnknownObject, input.list(), output.list(), &source);
    }
    EXPECT_EQ(allocations.count(), 0);
    EXPECT_EQ(locks.count(), 0);
    EXPECT_EQ(source.callbackCount(), 300u);
    EXPECT_GT(source.overrunCount(), 0u) << "the full ring was part of the run";
}
