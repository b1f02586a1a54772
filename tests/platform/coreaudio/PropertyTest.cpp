/*
 * Checks the property calls against objects placed in the HardwareModel: the system object's lists
 * and defaults, device and process values, writes, error statuses and injected faults. Each test
 * adds devices or processes, then reads them through the same get, size and set calls that a
 * client uses. Most single values are read with propertyOr, whose fallback is returned when the
 * read fails, so an expected value shows a successful read only if it differs from the fallback.
 * Refused requests are followed in several tests by a read showing that the old value is still
 * there.
 */
#include "ModelFixture.h"

#include <QString>

namespace quilvaron::coreaudio::test {
namespace {

using PropertyTest = CoreAudioModelTest;

TEST_F(PropertyTest, SystemObjectListsDevicesProcessesAndDefaults)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID microphone = addMicrophone(QStringLiteral("Mic"), Signal());
    const AudioObjectID player = addPlayer(501, Signal::sine(440, 0.5));

    const AudioObjectPropertyAddress devices = globalAddress(kPropertyDeviceList);
    UInt32 size = 0;
    ASSERT_EQ(AudioObjectGetPropertyDataSize(kSystemObject, &devices, &size), kNoError);
    // Two devices are present, so the size is that of two ids; the list reads below also expect
    // entries in the order in which they were added.
    EXPECT_EQ(size, 2 * sizeof(AudioObjectID));
    EXPECT_EQ(objectList(kSystemObject, kPropertyDeviceList), (std::vector<AudioObjectID>{speakers, microphone}));
    EXPECT_EQ(objectList(kSystemObject, kPropertyProcessList), (std::vector<AudioObjectID>{player}));
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultOutputDevice, 0), speakers);
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultInputDevice, 0), microphone);
}

TEST_F(PropertyTest, DeviceReportsItsIdentityRateAliveFlagAndBufferSize)
{
    DeviceSpec spec;
    spec.uid = QStringLiteral("USB-DAC-1");
    spec.name = QStringLiteral("USB DAC");
    spec.outputChannels = 2;
    spec.nominalRate = 44100;
    spec.bufferFrames = 256;
    // A device that is not alive still keeps its id, can be found by UID and answers property
    // reads.
    spec.alive = false;
    const AudioObjectID device = model().addDevice(spec);

    EXPECT_EQ(propertyOr<QString>(device, kPropertyDeviceUID, {}), QStringLiteral("USB-DAC-1"));
    EXPECT_EQ(propertyOr<QString>(device, kPropertyName, {}), QStringLiteral("USB DAC"));
    EXPECT_EQ(propertyOr<Float64>(device, kPropertyNominalSampleRate, 0), 44100.0);
    // The fallback 7 keeps a failed read from passing as the expected 0.
    EXPECT_EQ(propertyOr<UInt32>(device, kPropertyDeviceIsAlive, 7), 0u);
    EXPECT_EQ(propertyOr<UInt32>(device, kPropertyBufferFrameSize, 0), 256u);
    EXPECT_EQ(model().deviceForUID(QStringLiteral("USB-DAC-1")), device);
}

TEST_F(PropertyTest, StreamConfigurationHasOneBufferPerStreamWithItsChannels)
{
    struct Case {
        const char* name;
        UInt32 inputChannels;
        UInt32 outputChannels;
        bool planar;
        std::vector<UInt32> input;
        std::vector<UInt32> output;
    };
    // An interleaved direction has one buffer holding all its channels, so four channels give {4}.
    // A planar one has a buffer per channel, so stereo gives {1, 1}. A direction without channels
    // has no buffers.
    const Case cases[] = {
        {"stereo output only", 0, 2, false, {}, {2}},
        {"interleaved 4-channel input", 4, 0, false, {4}, {}},
        {"planar stereo in and out", 2, 2, true, {1, 1}, {1, 1}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeviceSpec spec;
        // The devices of earlier cases stay in the model and UIDs have to be unique, so each case
        // numbers its own.
        spec.uid = QStringLiteral("device-%1").arg(++n);
        spec.inputChannels = c.inputChannels;
        spec.outputChannels = c.outputChannels;
        spec.planar = c.planar;
        const AudioObjectID device = model().addDevice(spec);
        EXPECT_EQ(streamChannels(device, kScopeInput), c.input);
        EXPECT_EQ(streamChannels(device, kScopeOutput), c.output);

        const AudioObjectPropertyAddress input{kPropertyStreamConfiguration, kScopeInput, kElementMain};
        UInt32 size = 0;
        // streamChannels also returns an empty list when the read fails. Asserting the status here
        // shows that an input side without buffers is still a readable property, with the size of
        // a list of zero buffers.
        ASSERT_EQ(AudioObjectGetPropertyDataSize(device, &input, &size), kNoError);
        EXPECT_EQ(size, audioBufferListByteSize(UInt32(c.input.size())));
    }
}

TEST_F(PropertyTest, ProcessReportsPidBundleAndRunningOutput)
{
    ProcessSpec spec;
    // A negative pid shows that the value is carried as a signed number.
    spec.pid = -77;
    spec.bundleId = QStringLiteral("com.example.Radio");
    spec.runningOutput = false;
    const AudioObjectID process = model().addProcess(spec);

    EXPECT_EQ(propertyOr<Int32>(process, kPropertyProcessPID, 0), -77);
    EXPECT_EQ(propertyOr<QString>(process, kPropertyProcessBundleID, {}), QStringLiteral("com.example.Radio"));
    // Fallbacks are chosen against the expected value: 9 where 0 is expected, and 0 where 1 is
    // expected after the change.
    EXPECT_EQ(propertyOr<UInt32>(process, kPropertyProcessIsRunningOutput, 9), 0u);
    ASSERT_TRUE(model().setProcessRunningOutput(process, true));
    EXPECT_EQ(propertyOr<UInt32>(process, kPropertyProcessIsRunningOutput, 0), 1u);
}

TEST_F(PropertyTest, BufferFrameSizeIsWritableWithinItsRange)
{
    const AudioObjectID device = addOutput(QStringLiteral("Speakers"));
    const AudioObjectPropertyAddress address = globalAddress(kPropertyBufferFrameSize);
    for (UInt32 frames : {512u, 4096u}) {
        EXPECT_EQ(AudioObjectSetPropertyData(device, &address, sizeof frames, &frames), kNoError);
        EXPECT_EQ(propertyOr<UInt32>(device, kPropertyBufferFrameSize, 0), frames);
    }
    // One frame beyond either limit is enough to be refused.
    const UInt32 tooSmall = kMinBufferFrames - 1;
    const UInt32 tooLarge = kMaxBufferFrames + 1;
    EXPECT_NE(AudioObjectSetPropertyData(device, &address, sizeof tooSmall, &tooSmall), kNoError);
    EXPECT_NE(AudioObjectSetPropertyData(device, &address, sizeof tooLarge, &tooLarge), kNoError);
    // 1024 is within the range, so only the width of the data, two bytes instead of four, can
    // cause this refusal.
    const std::uint16_t halfSize = 1024;
    EXPECT_EQ(AudioObjectSetPropertyData(device, &address, sizeof halfSize, &halfSize), kErrorBadPropertySize);
    // The three refused writes must leave the last accepted value, 4096, in place.
    EXPECT_EQ(propertyOr<UInt32>(device, kPropertyBufferFrameSize, 0), 4096u);
}

TEST_F(PropertyTest, ReadOnlyPropertiesRefuseWrites)
{
    const AudioObjectID device = addOutput(QStringLiteral("Speakers"));
    const Float64 rate = 96000;
    const AudioObjectPropertyAddress nominalRate = globalAddress(kPropertyNominalSampleRate);
    // The value has the right size and type, so the refusal comes from the property itself. Rate
    // and default output are changed through the model, not by a client's write.
    EXPECT_EQ(AudioObjectSetPropertyData(device, &nominalRate, sizeof rate, &rate), kErrorNotWritable);
    const AudioObjectID none = 0;
    const AudioObjectPropertyAddress defaultOutput = globalAddress(kPropertyDefaultOutputDevice);
    EXPECT_EQ(AudioObjectSetPropertyData(kSystemObject, &defaultOutput, sizeof none, &none), kErrorNotWritable);
    EXPECT_EQ(propertyOr<Float64>(device, kPropertyNominalSampleRate, 0), 48000.0);
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultOutputDevice, 0), device);
}

TEST_F(PropertyTest, BadRequestsGiveNonZeroStatusesAndLeaveTheOutputAlone)
{
    const AudioObjectID device = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID process = addPlayer(600, Signal());
    const AudioObjectPropertyAddress rate = globalAddress(kPropertyNominalSampleRate);
    const AudioObjectPropertyAddress pid = globalAddress(kPropertyProcessPID);
    const AudioObjectPropertyAddress globalStreams = globalAddress(kPropertyStreamConfiguration);
    struct Case {
        const char* name;
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        UInt32 size;
        OSStatus expected;
    };
    // The size is valid in every entry but the last, which offers 7 bytes for an 8-byte rate.
    // Stream configuration exists only per direction, so asking for it in the global scope counts
    // as an unknown property.
    const Case cases[] = {
        {"unknown object", 99999, rate, sizeof(Float64), kErrorBadObject},
        {"object 0", kUnknownObject, rate, sizeof(Float64), kErrorBadObject},
        {"property the object lacks", process, rate, sizeof(Float64), kErrorUnknownProperty},
        {"device property asked of a process", device, pid, sizeof(Int32), kErrorUnknownProperty},
        {"stream configuration without a direction", device, globalStreams, 64, kErrorUnknownProperty},
        {"buffer smaller than the value", device, rate, sizeof(Float64) - 1, kErrorBadPropertySize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double value = -1;
        alignas(8) unsigned char bytes[64] = {};
        UInt32 size = c.size;
        // Requests of up to 8 bytes point at value, whose -1 then reveals any write made by a
        // failing call. The 64-byte request would overrun it and gets the larger buffer, aligned
        // for the structure it asks for.
        void* out = c.size <= sizeof value ? static_cast<void*>(&value) : bytes;
        EXPECT_EQ(AudioObjectGetPropertyData(c.object, &c.address, &size, out), c.expected);
        EXPECT_EQ(value, -1.0);
        UInt32 reported = 0;
        // A size query takes no buffer, so the case of a buffer that is too small does not apply
        // to it.
        if (c.expected != kErrorBadPropertySize) {
            EXPECT_EQ(AudioObjectGetPropertyDataSize(c.object, &c.address, &reported), c.expected);
        }
    }
    // Each call leaves out one required pointer: the address, the size or the output. All three
    // must be refused with a status.
    UInt32 size = sizeof(Float64);
    EXPECT_NE(AudioObjectGetPropertyData(device, nullptr, &size, &size), kNoError);
    EXPECT_NE(AudioObjectGetPropertyData(device, &rate, nullptr, &size), kNoError);
    EXPECT_NE(AudioObjectGetPropertyData(device, &rate, &size, nullptr), kNoError);
}

TEST_F(PropertyTest, ShortObjectListGetsTheWholeEntriesThatFit)
{
    addPlayer(1, Signal());
    const AudioObjectID second = addPlayer(2, Signal());
    addPlayer(3, Signal());
    const AudioObjectPropertyAddress address = globalAddress(kPropertyProcessList);
    AudioObjectID ids[3] = {};
    // Room for two ids and three spare bytes. The read succeeds, reports the size of two ids and
    // leaves the third element at 0, so no entry is written in part.
    UInt32 size = 2 * sizeof(AudioObjectID) + 3;
    ASSERT_EQ(AudioObjectGetPropertyData(kSystemObject, &address, &size, ids), kNoError);
    EXPECT_EQ(size, 2 * sizeof(AudioObjectID));
    EXPECT_EQ(ids[1], second);
    EXPECT_EQ(ids[2], 0u);
}

TEST_F(PropertyTest, InjectedReadFaultsFailUntilCleared)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID headphones = addOutput(QStringLiteral("Headphones"), false);
    // This fault is tied to one device and one property, so the same read on Headphones still
    // works.
    model().failPropertyReads(speakers, kPropertyDeviceUID, kErrorBadObject);
    // Given kUnknownObject in place of a device, the fault is not limited to one object: the rate
    // fails on Headphones and on Speakers alike.
    model().failPropertyReads(kUnknownObject, kPropertyNominalSampleRate);

    QString uid;
    EXPECT_EQ(readProperty(speakers, kPropertyDeviceUID, uid), kErrorBadObject);
    EXPECT_EQ(propertyOr<QString>(headphones, kPropertyDeviceUID, {}), QStringLiteral("Headphones"));
    Float64 rate = 0;
    EXPECT_NE(readProperty(headphones, kPropertyNominalSampleRate, rate), kNoError);
    UInt32 size = 0;
    const AudioObjectPropertyAddress rateAddress = globalAddress(kPropertyNominalSampleRate);
    // The injected fault covers size queries as well as reads of the value.
    EXPECT_NE(AudioObjectGetPropertyDataSize(speakers, &rateAddress, &size), kNoError);

    // Read faults do not run out after a number of calls; both properties become readable again
    // only after this.
    model().clearFaults();
    EXPECT_EQ(propertyOr<QString>(speakers, kPropertyDeviceUID, {}), QStringLiteral("Speakers"));
    EXPECT_EQ(propertyOr<Float64>(headphones, kPropertyNominalSampleRate, 0), 48000.0);
}

TEST_F(PropertyTest, RemovingTheDefaultDeviceHandsTheRoleToARemainingOne)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"), false);
    const AudioObjectID headphones = addOutput(QStringLiteral("Headphones"), true);
    const AudioObjectID microphone = addMicrophone(QStringLiteral("Mic"), Signal());

    ASSERT_TRUE(model().removeDevice(headphones));
    // Speakers was added without the default role and receives it because it is the output that
    // remains.
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultOutputDevice, 0), speakers);
    ASSERT_TRUE(model().removeDevice(microphone));
    // With no input device left the property stays readable and holds kUnknownObject; the fallback
    // 99 tells that apart from a failed read.
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultInputDevice, 99), kUnknownObject);
    EXPECT_EQ(objectList(kSystemObject, kPropertyDeviceList), (std::vector<AudioObjectID>{speakers}));
    Float64 rate = 0;
    // The id of a removed device is dead, even though the device once was the default output.
    EXPECT_EQ(readProperty(headphones, kPropertyNominalSampleRate, rate), kErrorBadObject);
}

// addOutput reports a refused device as kUnknownObject. The second Speakers collides with the
// first, and a device with an empty UID is refused too.
TEST_F(PropertyTest, DeviceUIDsMustBeUniqueAndNonEmpty)
{
    EXPECT_NE(addOutput(QStringLiteral("Speakers")), kUnknownObject);
    EXPECT_EQ(addOutput(QStringLiteral("Speakers")), kUnknownObject);
    EXPECT_EQ(addOutput(QString()), kUnknownObject);
}

} // namespace
} // namespace quilvaron::coreaudio::test
