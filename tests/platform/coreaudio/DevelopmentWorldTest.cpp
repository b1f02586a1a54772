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

} // namespace
} // namespace quilvaron::coreaudio::test
