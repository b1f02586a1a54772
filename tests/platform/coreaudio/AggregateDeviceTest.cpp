/*
 * Checks how aggregate devices are put together from taps and sub-devices and what they then
 * report. Tests build the parts with the fixture's helpers, create the aggregate, and read its
 * streams, rate and liveness through object properties, while model() shows the stored
 * description. Inputs follow a fixed order, sub-devices before taps, and the sample rate comes
 * from the sub-device where there is one. Creation is also tested with parts that do not exist,
 * with descriptions that must be refused, and with IO running when the aggregate is destroyed.
 */
#include "ModelFixture.h"

#include <QVariantList>

namespace quilvaron::coreaudio::test {
namespace {

using AggregateDeviceTest = CoreAudioModelTest;

TEST_F(AggregateDeviceTest, TapOnlyAggregateCarriesEachTapAsAnInterleavedInputStream)
{
    // The aggregate below has no sub-device to take a rate from, and the 44100 expected of it is
    // the rate of this output.
    addOutput(QStringLiteral("Speakers"), true, 44100);
    const AudioObjectID tap = makeTap(globalTap());
    const AudioObjectID aggregate = makeAggregate(QStringLiteral("com.example.agg.1"), {tap});
    ASSERT_NE(aggregate, kUnknownObject);

    // The braces make a list of one element: a single stream of two interleaved channels, not two
    // streams of one channel.
    EXPECT_EQ(streamChannels(aggregate, kScopeInput), std::vector<UInt32>{2});
    EXPECT_TRUE(streamChannels(aggregate, kScopeOutput).empty());
    EXPECT_EQ(propertyOr<Float64>(aggregate, kPropertyNominalSampleRate, 0), 44100.0);
    EXPECT_EQ(propertyOr<QString>(aggregate, kPropertyDeviceUID, {}), QStringLiteral("com.example.agg.1"));
    EXPECT_EQ(propertyOr<QString>(aggregate, kPropertyName, {}), QStringLiteral("com.example.agg.1 Aggregate"));
    EXPECT_EQ(propertyOr<UInt32>(aggregate, kPropertyDeviceIsAlive, 0), 1u);

    const QList<AggregateInfo> aggregates = model().aggregateDevices();
    ASSERT_EQ(aggregates.size(), 1);
    EXPECT_TRUE(aggregates[0].isPrivate);
    EXPECT_EQ(aggregates[0].tapUIDs, QStringList{tapUID(tap)});
    EXPECT_TRUE(aggregates[0].subDeviceUIDs.isEmpty());
    EXPECT_EQ(aggregates[0].description.value(kAggregateDeviceIsStackedKey).toInt(), 0);
}

// The last argument of makeAggregate set to false makes the aggregate public. The private one gets
// a valid object id all the same; it is merely absent from the list.
TEST_F(AggregateDeviceTest, OnlyPublicAggregatesAreInTheDeviceList)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID tap = makeTap(globalTap());
    const AudioObjectID hidden = makeAggregate(QStringLiteral("private"), {tap});
    const AudioObjectID shown = makeAggregate(QStringLiteral("public"), {tap}, {}, false);
    EXPECT_NE(hidden, kUnknownObject);
    EXPECT_EQ(objectList(kSystemObject, kPropertyDeviceList), (std::vector<AudioObjectID>{speakers, shown}));
}

TEST_F(AggregateDeviceTest, SubDeviceStreamsComeBeforeTheTapsAndSetTheRate)
{
    addOutput(QStringLiteral("Speakers"), true, 48000);
    DeviceSpec headset;
    headset.uid = QStringLiteral("Headset");
    headset.inputChannels = 1;
    headset.outputChannels = 2;
    headset.nominalRate = 32000;
    const AudioObjectID headsetId = model().addDevice(headset);
    const AudioObjectID first = makeTap(globalTap());
    const AudioObjectID second = makeTap(CATapDescription().initStereoMixdownOfProcesses({}));

    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {first, second}, {QStringLiteral("Headset")});
    // The headset's one-channel input comes first, then the two taps with two channels each. The
    // second tap mixes no processes and still has its stream.
    EXPECT_EQ(streamChannels(aggregate, kScopeInput), (std::vector<UInt32>{1, 2, 2}));
    EXPECT_EQ(streamChannels(aggregate, kScopeOutput), std::vector<UInt32>{2});
    // The rate is the headset's 32000, not the 48000 of the speakers, which are not part of the
    // aggregate.
    EXPECT_EQ(propertyOr<Float64>(aggregate, kPropertyNominalSampleRate, 0), 32000.0);

    // Rate and liveness follow the sub-device after creation, so they cannot be copied once when
    // the aggregate is made.
    model().setNominalSampleRate(headsetId, 16000);
    EXPECT_EQ(propertyOr<Float64>(aggregate, kPropertyNominalSampleRate, 0), 16000.0);
    model().setDeviceAlive(headsetId, false);
    // The fallback is the opposite of the expected value, so a failed read cannot pass for a dead
    // device.
    EXPECT_EQ(propertyOr<UInt32>(aggregate, kPropertyDeviceIsAlive, 1), 0u);
}

// Creation succeeds although neither part exists. The unknown tap adds no stream, yet its UID
// stays in the description as it was given.
TEST_F(AggregateDeviceTest, UnknownTapsAndSubDevicesAreLeftOut)
{
    const QVariantMap description{
        {kAggregateDeviceUIDKey, QStringLiteral("agg")},
        {kAggregateDeviceTapListKey, QVariantList{QVariantMap{{kSubTapUIDKey, QStringLiteral("no-such-tap")}}}},
        {kAggregateDeviceSubDeviceListKey, QVariantList{QVariantMap{{kSubDeviceUIDKey, QStringLiteral("gone")}}}},
    };
    AudioObjectID aggregate = kUnknownObject;
    ASSERT_EQ(AudioHardwareCreateAggregateDevice(description, &aggregate), kNoError);
    EXPECT_TRUE(streamChannels(aggregate, kScopeInput).empty());
    EXPECT_EQ(model().aggregateDevices().front().tapUIDs, QStringList{QStringLiteral("no-such-tap")});
}

// Aggregates and ordinary devices share one set of UIDs, so a UID held by either is refused, as is
// a missing or empty one.
TEST_F(AggregateDeviceTest, DescriptionsWithoutAFreeUIDAreRefused)
{
    addOutput(QStringLiteral("Speakers"));
    const AudioObjectID tap = makeTap(globalTap());
    ASSERT_NE(makeAggregate(QStringLiteral("taken"), {tap}), kUnknownObject);
    struct Case {
        const char* name;
        QVariantMap description;
    };
    const Case cases[] = {
        {"no UID", {{kAggregateDeviceNameKey, QStringLiteral("x")}}},
        {"empty UID", {{kAggregateDeviceUIDKey, QString()}}},
        {"UID of another aggregate", {{kAggregateDeviceUIDKey, QStringLiteral("taken")}}},
        {"UID of a device", {{kAggregateDeviceUIDKey, QStringLiteral("Speakers")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A starting value other than kUnknownObject shows that a refused call resets the result
        // instead of leaving it alone.
        AudioObjectID aggregate = 99;
        EXPECT_NE(AudioHardwareCreateAggregateDevice(c.description, &aggregate), kNoError);
        EXPECT_EQ(aggregate, kUnknownObject);
    }
    // The description that follows has a free UID, so its refusal can come only from the failure
    // requested here.
    model().failNext(HardwareOperation::CreateAggregateDevice);
    AudioObjectID aggregate = kUnknownObject;
    EXPECT_NE(AudioHardwareCreateAggregateDevice({{kAggregateDeviceUIDKey, QStringLiteral("fresh")}}, &aggregate),
              kNoError);
    // Just the aggregate made at the start remains: none of the refused calls left one behind.
    EXPECT_EQ(model().aggregateDevices().size(), 1);
}

TEST_F(AggregateDeviceTest, DestroyRemovesTheAggregateAndStopsItsIO)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("Speakers"));
    const AudioObjectID aggregate = makeAggregate(QStringLiteral("agg"), {makeTap(globalTap())});
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(aggregate, recorder));
    ASSERT_TRUE(model().runIOCycles(1));

    EXPECT_EQ(AudioHardwareDestroyAggregateDevice(aggregate), kNoError);
    EXPECT_TRUE(model().aggregateDevices().isEmpty());
    // Cycles can no longer be run on the destroyed aggregate, and the recorder stays at the one
    // call made before.
    EXPECT_FALSE(model().runIOCycles(aggregate, 1));
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(AudioHardwareDestroyAggregateDevice(aggregate), kErrorBadObject);
    EXPECT_EQ(AudioHardwareDestroyAggregateDevice(speakers), kErrorBadObject); // not an aggregate
    // The aggregate this id was started on is gone, so the id is dropped before proc goes out of
    // scope.
    proc.id = nullptr;
}

// Each tap has a process of its own, with identifiers 1000 to 1039, and must get its own stream
// rather than share one.
TEST_F(AggregateDeviceTest, FortyTapsGiveFortyInputBuffers)
{
    QList<AudioObjectID> taps;
    for (int i = 0; i < 40; ++i)
        taps.append(makeTap(CATapDescription().initStereoMixdownOfProcesses({addPlayer(1000 + i, Signal())})));
    const AudioObjectID aggregate = makeAggregate(QStringLiteral("meter"), taps);
    // Parentheses matter here: they give forty elements of value 2, where braces would give the
    // two elements 40 and 2.
    EXPECT_EQ(streamChannels(aggregate, kScopeInput), std::vector<UInt32>(40, 2));
}

} // namespace
} // namespace quilvaron::coreaudio::test
