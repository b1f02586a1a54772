/*
 * Exercises process taps from creation to destruction: what a description captures, how a tap is
 * listed and read back, when creation is refused and which stream format a tap reports. Each test
 * fills the shared HardwareModel through the fixture, makes taps with the hardware calls and
 * compares the returned statuses and properties with the model's state. Devices have to be added
 * before a tap that names them by UID, because creation fails for a device the model does not
 * know.
 */
#include "ModelFixture.h"

namespace quilvaron::coreaudio::test {
namespace {

using ProcessTapTest = CoreAudioModelTest;

TEST_F(ProcessTapTest, TapIsListedWithItsUIDAndTheDescriptionItWasMadeFrom)
{
    addOutput(QStringLiteral("Speakers"));
    const QUuid uuid = QUuid::createUuid();
    CATapDescription description;
    description.initStereoGlobalTapButExcludeProcesses({});
    description.setName(QStringLiteral("quilvaron System Audio"));
    description.setUUID(uuid);
    description.setPrivate(true);
    description.setMuteBehavior(TapMuteBehavior::Unmuted);

    AudioObjectID tap = kUnknownObject;
    ASSERT_EQ(AudioHardwareCreateProcessTap(description, &tap), kNoError);
    ASSERT_NE(tap, kUnknownObject);
    EXPECT_EQ(objectList(kSystemObject, kPropertyTapList), std::vector<AudioObjectID>{tap});
    // QUuid::toString gives lower-case hex digits, while the tap's UID is expected in upper case,
    // so the text is converted before the case-sensitive comparison.
    EXPECT_EQ(tapUID(tap), uuid.toString(QUuid::WithoutBraces).toUpper());

    CATapDescription read;
    ASSERT_EQ(readProperty(tap, kPropertyTapDescription, read), kNoError);
    EXPECT_EQ(read.name(), QStringLiteral("quilvaron System Audio"));
    EXPECT_TRUE(read.isPrivate());
    EXPECT_EQ(read.muteBehavior(), TapMuteBehavior::Unmuted);
    EXPECT_EQ(read.kind(), CATapDescription::Kind::StereoGlobalExcluding);
    EXPECT_EQ(read, description);

    ASSERT_EQ(model().taps().size(), 1);
    EXPECT_EQ(model().taps().front().description.name(), description.name());

    // Destroying a tap ends its id: the list becomes empty, and both a second destroy and a
    // property read through the old id give kErrorBadObject.
    EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), kNoError);
    EXPECT_TRUE(objectList(kSystemObject, kPropertyTapList).empty());
    EXPECT_EQ(AudioHardwareDestroyProcessTap(tap), kErrorBadObject);
    QString uid;
    EXPECT_EQ(readProperty(tap, kPropertyTapUID, uid), kErrorBadObject);
}

TEST_F(ProcessTapTest, TapWithoutUUIDGetsAFreshUID)
{
    CATapDescription description;
    description.initStereoMixdownOfProcesses({});
    // The description holds no UUID, so it can serve for two taps, and each one gets a UID of its
    // own.
    const AudioObjectID first = makeTap(description);
    const AudioObjectID second = makeTap(description);
    // QUuid::fromString returns a null QUuid for text it cannot parse, so this checks that the
    // generated UID has the form of a UUID.
    EXPECT_FALSE(QUuid::fromString(tapUID(first)).isNull());
    EXPECT_NE(tapUID(first), tapUID(second));

    // With the UID of a living tap as its UUID, the description now collides with that tap;
    // creation has to fail and hand out no id.
    description.setUUID(QUuid::fromString(tapUID(first)));
    AudioObjectID duplicate = kUnknownObject;
    EXPECT_NE(AudioHardwareCreateProcessTap(description, &duplicate), kNoError);
    EXPECT_EQ(duplicate, kUnknownObject);
}

TEST_F(ProcessTapTest, InitMethodsSetWhatTheTapCaptures)
{
    CATapDescription description;
    EXPECT_EQ(description.kind(), CATapDescription::Kind::None);
    description.initExcludingProcesses({7, 8}, QStringLiteral("Headphones"), 0);
    EXPECT_EQ(description.kind(), CATapDescription::Kind::DeviceStreamExcluding);
    EXPECT_EQ(description.processes(), (QList<AudioObjectID>{7, 8}));
    EXPECT_EQ(description.deviceUID(), QStringLiteral("Headphones"));
    EXPECT_TRUE(description.isExclusive());

    // A second init call replaces the earlier choice completely: processes 7 and 8 give way to 9,
    // the device UID is emptied and the exclusive flag turns false.
    description.initStereoMixdownOfProcesses({9});
    EXPECT_EQ(description.kind(), CATapDescription::Kind::StereoMixdownOfProcesses);
    EXPECT_EQ(description.processes(), QList<AudioObjectID>{9});
    EXPECT_TRUE(description.deviceUID().isEmpty());
    EXPECT_FALSE(description.isExclusive());
}

TEST_F(ProcessTapTest, RefusedAccessFailsTapCreationAndMakesNothing)
{
    addOutput(QStringLiteral("Speakers"));
    model().setTapAccess(TapAccess::Refused);
    // The non-zero start value shows that the refused call itself writes kUnknownObject instead of
    // leaving the variable untouched.
    AudioObjectID tap = 12345;
    EXPECT_EQ(AudioHardwareCreateProcessTap(globalTap(), &tap), kErrorPermissionDenied);
    EXPECT_EQ(tap, kUnknownObject);
    EXPECT_TRUE(objectList(kSystemObject, kPropertyTapList).empty());

    model().grantTapAccess();
    EXPECT_EQ(AudioHardwareCreateProcessTap(globalTap(), &tap), kNoError);
}

TEST_F(ProcessTapTest, DescriptionsThatCannotBeTappedFail)
{
    addOutput(QStringLiteral("Speakers"));
    addMicrophone(QStringLiteral("Mic"), Signal());
    struct Case {
        const char* name;
        CATapDescription description;
    };
    // Each entry breaks one condition for a tap: an initialised description, a device that exists,
    // a device with output, and a stream index the device has. Speakers accepts index 0 elsewhere
    // in such a description, but not index 1.
    Case cases[] = {
        {"not initialised", CATapDescription()},
        {"unknown device", CATapDescription().initExcludingProcesses({}, QStringLiteral("Gone"), 0)},
        {"device without output", CATapDescription().initExcludingProcesses({}, QStringLiteral("Mic"), 0)},
        {"stream the device lacks", CATapDescription().initExcludingProcesses({}, QStringLiteral("Speakers"), 1)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioObjectID tap = kUnknownObject;
        EXPECT_NE(AudioHardwareCreateProcessTap(c.description, &tap), kNoError);
        EXPECT_EQ(tap, kUnknownObject);
    }
    EXPECT_TRUE(model().taps().isEmpty());
    EXPECT_NE(AudioHardwareCreateProcessTap(globalTap(), nullptr), kNoError);
}

TEST_F(ProcessTapTest, InjectedFaultFailsTheNextCreationsOnly)
{
    // The fault covers two creations and sets their status, so the first two calls return -50 and
    // the third succeeds without the fault being cleared.
    model().failNext(HardwareOperation::CreateProcessTap, 2, -50);
    AudioObjectID tap = kUnknownObject;
    EXPECT_EQ(AudioHardwareCreateProcessTap(globalTap(), &tap), -50);
    EXPECT_EQ(AudioHardwareCreateProcessTap(globalTap(), &tap), -50);
    EXPECT_EQ(AudioHardwareCreateProcessTap(globalTap(), &tap), kNoError);
}

TEST_F(ProcessTapTest, TapFormatFollowsTheDeviceItHears)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"), true, 48000, 2);
    const AudioObjectID surround = addOutput(QStringLiteral("Surround"), false, 96000, 6);
    // The global tap names no device and takes its rate from the default output, here Speakers at
    // 48000; the other tap is bound to Surround and reports that device's 96000 and six channels.
    const AudioObjectID global = makeTap(globalTap());
    const AudioObjectID ofSurround
        = makeTap(CATapDescription().initExcludingProcesses({}, QStringLiteral("Surround"), 0));

    AudioStreamFormat format;
    ASSERT_EQ(readProperty(global, kPropertyTapFormat, format), kNoError);
    EXPECT_EQ(format, (AudioStreamFormat{48000, 2, true}));
    ASSERT_EQ(readProperty(ofSurround, kPropertyTapFormat, format), kNoError);
    EXPECT_EQ(format, (AudioStreamFormat{96000, 6, true}));

    model().setNominalSampleRate(speakers, 44100);
    ASSERT_EQ(readProperty(global, kPropertyTapFormat, format), kNoError);
    EXPECT_EQ(format.sampleRate, 44100.0);
    // Only the rate follows the new default output: Surround has six channels at 96000, yet the
    // stereo global tap goes on reporting two.
    model().setDefaultOutputDevice(surround);
    ASSERT_EQ(readProperty(global, kPropertyTapFormat, format), kNoError);
    EXPECT_EQ(format, (AudioStreamFormat{96000, 2, true}));
}

} // namespace
} // namespace quilvaron::coreaudio::test
