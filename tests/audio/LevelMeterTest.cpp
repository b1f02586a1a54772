// The per-process level meter: its taps and aggregate, the levels its IO
// procedure keeps, and what a change of the metered set keeps. The meter's
// aggregate runs on the manual IO clock, so its procedure is called only by
// the test.
#include "AudioLevelMeter.h"
#include "CaptureFixture.h"

#include "coreaudio/AudioBufferListStorage.h"

#include <QRegularExpression>

#include <algorithm>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;
using quilvaron::test::LogCapture;

namespace {

// The tests drive the meter through its public calls and then read the fake system model to see
// which taps, aggregate and IO procedure it made.
class LevelMeterTest : public CaptureTest {
protected:
    // With the manual clock, levels move only when a test calls runCycle, so expected decibels can
    // be worked out exactly.
    void SetUp() override
    {
        CaptureTest::SetUp();
        model().setIOClock(IOClock::Manual);
    }

    // Returns the object ids in creation order. Tests index this list and count on the ids rising
    // with it, because the meter arranges its taps by ascending id.
    QList<uint> addProcesses(int count)
    {
        QList<uint> ids;
        for (int i = 0; i < count; ++i)
            ids.append(addPlayer(3000 + i, Signal::silence(), QStringLiteral("org.example.p%1").arg(i)));
        return ids;
    }

    // Matches by name, so an aggregate of any other name is left out.
    static QList<AggregateInfo> meterAggregates()
    {
        QList<AggregateInfo> found;
        for (const AggregateInfo& aggregate : model().aggregateDevices()) {
            if (aggregate.name == "quilvaron Meter")
                found.append(aggregate);
        }
        return found;
    }

    // The processes of the meter's taps, in the aggregate's order.
    static QList<uint> meteredInOrder()
    {
        const QList<AggregateInfo> aggregates = meterAggregates();
        // A missing or doubled aggregate gives an empty list, which fails a comparison with a
        // non-empty expected set.
        if (aggregates.size() != 1)
            return {};
        QList<uint> processes;
        // The aggregate's list is the outer loop because its order decides the slots. The order of
        // model().taps() need not match it, and a UID without a tap adds nothing.
        for (const QString& uid : aggregates.front().tapUIDs) {
            for (const TapInfo& tap : model().taps()) {
                if (tap.uid == uid)
                    processes.append(tap.description.processes().value(0));
            }
        }
        return processes;
    }

    // One cycle of the meter's IO procedure with a constant per tap.
    static void runCycle(const std::vector<float>& perTap, UInt32 frames = 64)
    {
        const QList<AggregateInfo> aggregates = meterAggregates();
        // ASSERT leaves only this function, not the calling test, so a failure here still lets the
        // test go on to its level checks.
        ASSERT_EQ(aggregates.size(), 1);
        const QList<IOProcedureInfo> procedures = model().ioProcedures(aggregates.front().id);
        ASSERT_EQ(procedures.size(), 1);
        // One interleaved stereo buffer per tap: three values make three buffers, each with 2 * 64
        // = 128 samples at the default frame count.
        AudioBufferListStorage input(std::vector<UInt32>(perTap.size(), 2), frames);
        input.setFrames(frames);
        for (UInt32 b = 0; b < input.bufferCount(); ++b)
            std::fill_n(input.samples(b), 2 * frames, perTap[b]);
        AudioBufferListStorage output({2}, frames);
        output.setFrames(frames);
        // The output starts at full scale, so reading 0 afterwards shows that the procedure wrote
        // to it.
        std::fill_n(output.samples(0), 2 * frames, 1.0f);
        // Called directly on the test's thread, so the new levels can be read as soon as it
        // returns.
        procedures.front().proc(aggregates.front().id, input.list(), output.list(), procedures.front().clientData);
        EXPECT_EQ(output.samples(0)[0], 0.0f) << "the output is silenced";
    }
};

TEST_F(LevelMeterTest, FortyProcessesShareOnePrivateAggregateOfTheirOwn)
{
    // Five more than the meter takes. Passing them in descending order tells the two steps apart:
    // the cut follows the caller's order and drops the five lowest ids, and only then are the rest
    // sorted.
    const QList<uint> ids = addProcesses(45);
    QList<uint> descending = ids;
    std::reverse(descending.begin(), descending.end());
    AudioLevelMeter meter;
    meter.setProcesses(descending);

    // The first 40 of the caller's order, in ascending order.
    QList<uint> expected = descending.mid(0, 40);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(meteredInOrder(), expected);
    ASSERT_EQ(model().taps().size(), 40);
    for (const TapInfo& tap : model().taps()) {
        EXPECT_EQ(tap.description.kind(), CATapDescription::Kind::StereoMixdownOfProcesses);
        EXPECT_EQ(tap.description.name(), QStringLiteral("quilvaron Meter %1").arg(tap.description.processes().value(0)));
        EXPECT_TRUE(tap.description.isPrivate());
        EXPECT_EQ(tap.description.muteBehavior(), TapMuteBehavior::Unmuted);
    }
    // An absent aggregate becomes a default value here, so the checks below fail instead of
    // reading past the list.
    const AggregateInfo aggregate = meterAggregates().value(0);
    EXPECT_TRUE(aggregate.isPrivate);
    EXPECT_TRUE(aggregate.uid.startsWith("com.veltragonics.quilvaron.meter."));
    EXPECT_TRUE(aggregate.subDeviceUIDs.isEmpty());
    EXPECT_TRUE(model().isDeviceRunning(aggregate.id));
    const AudioObjectPropertyAddress frameSize{kPropertyBufferFrameSize, kScopeGlobal, kElementMain};
    UInt32 frames = 0;
    UInt32 size = sizeof frames;
    ASSERT_EQ(AudioObjectGetPropertyData(aggregate.id, &frameSize, &size, &frames), kNoError);
    EXPECT_EQ(frames, 4096u);

    // The same forty in another order change nothing.
    const int calls = model().objectCallCount();
    meter.setProcesses(expected);
    // An equal call count is stricter than an equal result: taking everything down and making it
    // again would also end with the same taps.
    EXPECT_EQ(model().objectCallCount(), calls);
}

TEST_F(LevelMeterTest, LevelsDecaySlowlyAndReadInDecibels)
{
    const QList<uint> ids = addProcesses(3);
    AudioLevelMeter meter;
    meter.setProcesses(ids);
    EXPECT_EQ(meter.levelDb(ids[0]), -120.0f) << "nothing measured yet";

    // The three constants sit around the limits: 0.5 is about -6.02 dB, 1e-6 is the -120 dB floor,
    // and 0.0001 is -80 dB, the bound a level must exceed to be audible.
    runCycle({0.5f, 1e-6f, 0.0001f});
    EXPECT_NEAR(meter.levelDb(ids[0]), 20.0 * std::log10(0.5), 1e-4);
    EXPECT_TRUE(meter.isAudible(ids[0]));
    EXPECT_EQ(meter.levelDb(ids[1]), -120.0f) << "exactly 1e-6 counts as silence";
    EXPECT_FALSE(meter.isAudible(ids[1]));
    EXPECT_NEAR(meter.levelDb(ids[2]), -80.0f, 1e-3);
    EXPECT_FALSE(meter.isAudible(ids[2])) << "-80 dB is not above -80 dB";

    // A quieter cycle multiplies the held level by 0.96, so 0.5 becomes 0.48, about -6.38 dB. A
    // louder one takes over at once: 0.001 is -60 dB, which makes the third process audible.
    runCycle({0.0f, 0.0f, 0.001f});
    EXPECT_NEAR(meter.levelDb(ids[0]), 20.0 * std::log10(0.5 * 0.96), 1e-4);
    EXPECT_TRUE(meter.isAudible(ids[2]));

    // A cycle with fewer buffers than slots clears the rest.
    runCycle({0.25f});
    // The new 0.25 is below the decayed 0.5 * 0.96 * 0.96 = 0.4608, so the held level wins, at
    // about -6.73 dB.
    EXPECT_NEAR(meter.levelDb(ids[0]), 20.0 * std::log10(0.5 * 0.96 * 0.96), 1e-4);
    EXPECT_EQ(meter.levelDb(ids[1]), -120.0f);
    // Had this slot decayed instead of being cleared, it would read 0.00096, about -60.4 dB.
    EXPECT_EQ(meter.levelDb(ids[2]), -120.0f);
    EXPECT_EQ(meter.levelDb(9999), -120.0f) << "not metered";
}

TEST_F(LevelMeterTest, AChangedSetKeepsTheTapsAndLevelsOfTheProcessesThatStay)
{
    const QList<uint> ids = addProcesses(3);
    AudioLevelMeter meter;
    meter.setProcesses({ids[0], ids[1]});
    runCycle({0.5f, 0.25f});
    QList<AudioObjectID> tapsBefore;
    for (const TapInfo& tap : model().taps())
        tapsBefore.append(tap.id);

    // One process leaves, one stays and one joins. Sorting puts the staying process first, so its
    // slot changes from 1 to 0.
    meter.setProcesses({ids[2], ids[1]});
    EXPECT_EQ(meteredInOrder(), (QList<uint>{ids[1], ids[2]}));
    // No cycle has run since the change, so this value, about -12.04 dB, can only have been
    // carried over.
    EXPECT_NEAR(meter.levelDb(ids[1]), 20.0 * std::log10(0.25), 1e-4) << "moved to slot 0 with its level";
    EXPECT_EQ(meter.levelDb(ids[2]), -120.0f) << "a new tap starts at 0";
    EXPECT_EQ(meter.levelDb(ids[0]), -120.0f);
    QList<AudioObjectID> tapsAfter;
    for (const TapInfo& tap : model().taps())
        tapsAfter.append(tap.id);
    ASSERT_EQ(tapsAfter.size(), 2);
    // The same object id shows that the tap itself was kept, not replaced by a new one for the
    // same process.
    EXPECT_TRUE(tapsAfter.contains(tapsBefore[1]));
    EXPECT_FALSE(tapsAfter.contains(tapsBefore[0]));
}

TEST_F(LevelMeterTest, StopTearsDownAndADisabledMeterChangesNothing)
{
    const QList<uint> ids = addProcesses(2);
    AudioLevelMeter meter;
    meter.setProcesses(ids);
    runCycle({0.5f, 0.5f});
    meter.stop();
    EXPECT_TRUE(model().taps().isEmpty());
    EXPECT_TRUE(model().aggregateDevices().isEmpty());
    EXPECT_EQ(meter.levelDb(ids[0]), -120.0f);

    // stop() also disables the meter, so a set given now makes no taps until setEnabled(true).
    meter.setProcesses(ids);
    EXPECT_TRUE(model().taps().isEmpty()) << "disabled";
    meter.setEnabled(true);
    // These are the ids metered before the stop. If stop() had kept them as the current set, this
    // call would count as no change and make nothing.
    meter.setProcesses(ids);
    EXPECT_EQ(model().taps().size(), 2) << "the set was forgotten, so it is made again";
    // An empty set removes the aggregate as well as the taps, while the meter stays enabled.
    meter.setProcesses({});
    EXPECT_TRUE(model().taps().isEmpty());
    EXPECT_TRUE(meterAggregates().isEmpty());
}

TEST_F(LevelMeterTest, AFailureAnywhereLeavesNothingAndTheNextCallTriesAgain)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    // Each entry breaks one step of the build. Both taps have to fail in the "every tap" case,
    // because a single failed tap is merely skipped and the rest are still metered.
    const Case cases[] = {
        {"aggregate", [] { model().failNext(HardwareOperation::CreateAggregateDevice); }},
        {"IO procedure", [] { model().failNext(HardwareOperation::CreateIOProcID); }},
        {"device start", [] { model().failNext(HardwareOperation::DeviceStart); }},
        {"every tap", [] { model().failNext(HardwareOperation::CreateProcessTap, 2); }},
        {"tap UIDs", [] { model().failPropertyReads(kUnknownObject, kPropertyTapUID); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model().reset();
        // Set again after each reset, as SetUp ran only once for all the cases.
        model().setIOClock(IOClock::Manual);
        const QList<uint> ids = addProcesses(2);
        AudioLevelMeter meter;
        c.fail();
        meter.setProcesses(ids);
        EXPECT_TRUE(model().taps().isEmpty());
        EXPECT_TRUE(model().aggregateDevices().isEmpty());
        model().clearFaults();
        // The same ids again: this succeeds only if the failed attempt was not remembered as the
        // current set.
        meter.setProcesses(ids);
        EXPECT_EQ(meteredInOrder(), ids);
    }
}

TEST_F(LevelMeterTest, ASkippedProcessDoesNotHoldASlot)
{
    const QList<uint> ids = addProcesses(3);
    AudioLevelMeter meter;
    // Taps are made in ascending id order, so the one failure falls on ids[0].
    model().failNext(HardwareOperation::CreateProcessTap, 1);
    meter.setProcesses(ids);
    EXPECT_EQ(meteredInOrder(), (QList<uint>{ids[1], ids[2]}));
    // Two values for the two taps that exist. If ids[0] still held slot 0, ids[1] would read the
    // 0.25 of the second buffer instead of 0.5.
    runCycle({0.5f, 0.25f});
    EXPECT_NEAR(meter.levelDb(ids[1]), 20.0 * std::log10(0.5), 1e-4);
    EXPECT_EQ(meter.levelDb(ids[0]), -120.0f);
}

TEST_F(LevelMeterTest, TheDebugLogTimesEveryRebuild)
{
    const QList<uint> ids = addProcesses(3);
    qputenv("QUILVARON_METER_DEBUG", "1");
    LogCapture log;
    {
        AudioLevelMeter meter;
        meter.setProcesses({ids[0], ids[1]});
        meter.setProcesses({ids[1], ids[2]});
        // Only the order differs from the call before, so no rebuild happens and no third line is
        // logged.
        meter.setProcesses({ids[2], ids[1]});
    }
    // Unset before the assertions, which may leave the test early and would otherwise leave the
    // variable set for later tests.
    qunsetenv("QUILVARON_METER_DEBUG");
    const QStringList lines = log.texts(QtInfoMsg);
    ASSERT_EQ(lines.size(), 2);
    // The three captured groups are the taps added, the taps removed and the taps held afterwards;
    // the timings vary, so they are only matched as digits.
    const QRegularExpression format(QStringLiteral(
        R"(^quilvaron: meter rebuilt in \d+ ms \(\+(\d+) tap\(s\), -(\d+), holding (\d+)\) \[destroy \d+, taps \d+, create \d+, start \d+\]$)"));
    const QRegularExpressionMatch first = format.match(lines[0]);
    ASSERT_TRUE(first.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(first.captured(1), "2");
    EXPECT_EQ(first.captured(2), "0");
    EXPECT_EQ(first.captured(3), "2");
    const QRegularExpressionMatch second = format.match(lines[1]);
    ASSERT_TRUE(second.hasMatch()) << lines[1].toStdString();
    // From {0, 1} to {1, 2}: one added, one removed, two held.
    EXPECT_EQ(second.captured(1), "1");
    EXPECT_EQ(second.captured(2), "1");
    EXPECT_EQ(second.captured(3), "2");
}

} // namespace
