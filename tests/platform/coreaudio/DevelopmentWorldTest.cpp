#include "ModelFixture.h"

#include "coreaudio/DevelopmentWorld.h"

namespace quilvaron::coreaudio::test {
namespace {

using DevelopmentWorldTest = CoreAudioModelTest;

TEST_F(DevelopmentWorldTest, StartsWithBuiltInDevicesAndAPlayerThatIsHeard)
{
    addOutput(QStringLiteral("Leftover"));
    const DevelopmentWorld world = installDevelopmentWorld();
    model().setIOClock(IOClock::Manual);

    EXPECT_EQ(objectList(kSystemObject, kPropertyDeviceList),
              (std::vector<AudioObjectID>{world.output, world.microphone}));
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultOutputDevice, 0), world.output);
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultInputDevice, 0), world.microphone);
    EXPECT_EQ(propertyOr<QString>(world.output, kPropertyName, {}), QStringLiteral("Built-in Output"));
    EXPECT_EQ(propertyOr<QString>(world.microphone, kPropertyName, {}), QStringLiteral("Built-in Microphone"));
    EXPECT_EQ(propertyOr<Int32>(world.player, kPropertyProcessPID, 0), kDevelopmentPlayerPid);

    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {makeTap(globalTap())});
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(aggregate, recorder));
    ASSERT_TRUE(model().runIOCycles(8));
    std::lock_guard lock(recorder.mutex);
    float peak = 0;
    for (float sample : recorder.samples.at(0))
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.1f);
}

TEST_F(DevelopmentWorldTest, SilencedItKeepsItsDevicesButTheMixAndTheMicrophoneHearExactZeros)
{
    const DevelopmentWorld world = installDevelopmentWorld();
    silenceDevelopmentWorld(world);
    model().setIOClock(IOClock::Manual);

    EXPECT_EQ(objectList(kSystemObject, kPropertyDeviceList),
              (std::vector<AudioObjectID>{world.output, world.microphone}));
    EXPECT_EQ(propertyOr<UInt32>(world.player, kPropertyProcessIsRunningOutput, 1), 0u);

    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {makeTap(globalTap())});
    IORecorder mix, microphone;
    RunningProc mixProc, microphoneProc;
    ASSERT_TRUE(mixProc.start(aggregate, mix));
    ASSERT_TRUE(microphoneProc.start(world.microphone, microphone));
    ASSERT_TRUE(model().runIOCycles(8));
    for (IORecorder* recorder : {&mix, &microphone}) {
        std::lock_guard lock(recorder->mutex);
        ASSERT_FALSE(recorder->samples.empty());
        ASSERT_FALSE(recorder->samples.at(0).empty());
        for (const auto& buffer : recorder->samples)
            for (float sample : buffer)
                ASSERT_EQ(sample, 0.0f);
    }
}

} // namespace
} // namespace quilvaron::coreaudio::test
