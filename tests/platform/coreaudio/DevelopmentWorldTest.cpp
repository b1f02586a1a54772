/*
 * Checks the ready-made set of devices and processes that installDevelopmentWorld puts into the
 * model, and what silenceDevelopmentWorld changes in it. The returned DevelopmentWorld holds the
 * object ids, which the tests compare with the system's own lists and properties. Sound is checked
 * by switching the IO clock to manual, starting IO procs, running eight cycles and looking at the
 * recorded samples.
 */
#include "ModelFixture.h"

#include "coreaudio/DevelopmentWorld.h"

namespace quilvaron::coreaudio::test {
namespace {

using DevelopmentWorldTest = CoreAudioModelTest;

TEST_F(DevelopmentWorldTest, StartsWithBuiltInDevicesAndAPlayerThatIsHeard)
{
    // Added before the install so that the exact device list below shows that installing replaces
    // what was there.
    addOutput(QStringLiteral("Leftover"));
    const DevelopmentWorld world = installDevelopmentWorld();
    model().setIOClock(IOClock::Manual);

    EXPECT_EQ(objectList(kSystemObject, kPropertyDeviceList),
              (std::vector<AudioObjectID>{world.output, world.microphone, world.headphones, world.usbMicrophone}));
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
    // The IO proc fills the samples, so they are read under the recorder's mutex.
    std::lock_guard lock(recorder.mutex);
    float peak = 0;
    // Buffer 0 is the aggregate's only input, the global tap. Taking absolute values lets a swing
    // to either side count towards the peak.
    for (float sample : recorder.samples.at(0))
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.1f);
}

TEST_F(DevelopmentWorldTest, HasASecondDeviceEachWayAndApplicationsWithHelpers)
{
    const DevelopmentWorld world = installDevelopmentWorld();
    EXPECT_EQ(propertyOr<QString>(world.headphones, kPropertyDeviceUID, {}), QStringLiteral("USBHeadphonesDevice"));
    EXPECT_EQ(propertyOr<Float64>(world.headphones, kPropertyNominalSampleRate, 0), 44100.0);
    EXPECT_EQ(streamChannels(world.headphones, kScopeOutput), std::vector<UInt32>{2});
    EXPECT_EQ(propertyOr<QString>(world.usbMicrophone, kPropertyName, {}), QStringLiteral("USB Microphone"));
    EXPECT_EQ(streamChannels(world.usbMicrophone, kScopeInput), std::vector<UInt32>{2});

    ASSERT_EQ(world.processes.size(), 6);
    EXPECT_EQ(world.processes.front().object, world.player);
    EXPECT_EQ(world.processes.front().applicationName, QStringLiteral("Tone Generator"));
    // Collected in the order of world.processes, so the comparison below checks the order of the
    // system's process list as well as its content.
    std::vector<AudioObjectID> objects;
    int helpers = 0;
    int playing = 0;
    for (const DevelopmentProcess& process : world.processes) {
        objects.push_back(process.object);
        EXPECT_EQ(propertyOr<Int32>(process.object, kPropertyProcessPID, 0), process.pid);
        EXPECT_EQ(propertyOr<QString>(process.object, kPropertyProcessBundleID, {}), process.bundleId);
        EXPECT_FALSE(process.applicationName.isEmpty());
        // A helper is told by its bundle identifier ending in ".helper"; two of the six processes
        // have one.
        helpers += process.bundleId.endsWith(QLatin1String(".helper")) ? 1 : 0;
        playing += propertyOr<UInt32>(process.object, kPropertyProcessIsRunningOutput, 0) != 0 ? 1 : 0;
    }
    EXPECT_EQ(objectList(kSystemObject, kPropertyProcessList), objects);
    EXPECT_EQ(helpers, 2);
    EXPECT_EQ(playing, 3);
}

// Silencing stops the processes' output and blanks the microphones but removes nothing: the device
// list is the same as after the install.
TEST_F(DevelopmentWorldTest, SilencedItKeepsItsDevicesButTheMixAndTheMicrophoneHearExactZeros)
{
    const DevelopmentWorld world = installDevelopmentWorld();
    silenceDevelopmentWorld(world);
    model().setIOClock(IOClock::Manual);

    EXPECT_EQ(objectList(kSystemObject, kPropertyDeviceList),
              (std::vector<AudioObjectID>{world.output, world.microphone, world.headphones, world.usbMicrophone}));
    // The fallback of 1 makes a failed read count as still playing, so each process must really
    // report 0.
    for (const DevelopmentProcess& process : world.processes)
        EXPECT_EQ(propertyOr<UInt32>(process.object, kPropertyProcessIsRunningOutput, 1), 0u) << process.pid;

    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {makeTap(globalTap())});
    // Locals are destroyed in reverse order, so the procs declared after the recorders go before
    // the recorders they were started with.
    IORecorder mix, microphone, usbMicrophone;
    RunningProc mixProc, microphoneProc, usbMicrophoneProc;
    ASSERT_TRUE(mixProc.start(aggregate, mix));
    ASSERT_TRUE(microphoneProc.start(world.microphone, microphone));
    ASSERT_TRUE(usbMicrophoneProc.start(world.usbMicrophone, usbMicrophone));
    ASSERT_TRUE(model().runIOCycles(8));
    for (IORecorder* recorder : {&mix, &microphone, &usbMicrophone}) {
        std::lock_guard lock(recorder->mutex);
        // Without these two checks, a recorder that received nothing would pass the loop below,
        // since there would be no sample to compare.
        ASSERT_FALSE(recorder->samples.empty());
        ASSERT_FALSE(recorder->samples.at(0).empty());
        // The comparison is exact, with no tolerance, so even very faint noise in a buffer fails
        // the test.
        for (const auto& buffer : recorder->samples)
            for (float sample : buffer)
                ASSERT_EQ(sample, 0.0f);
    }
}

} // namespace
} // namespace quilvaron::coreaudio::test
