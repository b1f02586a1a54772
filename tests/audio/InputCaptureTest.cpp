// The microphone: opening the default input device, the rate conversion with
// its carried phase, following the default input and the device's rate, and
// the capture source's switch. The input device runs on the manual IO clock,
// so every block is one that the test asked for.
#include "CaptureFixture.h"
#include "CoreAudioTapSource.h"
#include "InputCapture.h"
#include "SampleRing.h"

#include <QCoreApplication>

#include <cmath>
#include <vector>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;
using quilvaron::test::LogCapture;

namespace {

constexpr UInt32 kBlock = 512; // the buffer size of a new device

// Opens a modelled microphone and compares what lands in the capture's ring with a known signal.
// On the manual clock a test decides how many blocks of 512 samples arrive, so sample counts can
// be checked exactly.
class InputCaptureTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        model().setIOClock(IOClock::Manual);
    }

    // 0, 1, 2, ... at the rate: a ramp long enough never to loop in a test.
    static Signal ramp(double rate)
    {
        QList<float> samples;
        for (int i = 0; i < 200000; ++i)
            samples.append(float(i));
        return Signal::samples(std::move(samples), 1, rate);
    }

    // A single sample that the signal repeats for as long as blocks are asked for.
    static Signal constant(float value, double rate) { return Signal::samples({value}, 1, rate); }

    static std::vector<float> drain(SampleRing& ring)
    {
        std::vector<float> samples(ring.available());
        // Cut down to the number that read really delivered, so no zeros from the allocation are
        // left at the end.
        samples.resize(ring.read(samples.data(), samples.size()));
        return samples;
    }

    static void deliverListeners() { QCoreApplication::sendPostedEvents(); }
};

TEST_F(InputCaptureTest, EqualRatesPassTheBlocksUnchanged)
{
    const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 48000, ramp(48000));
    LogCapture log;
    InputCapture capture;
    capture.setTargetRate(48000);
    ASSERT_TRUE(capture.start());
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: listening to the input device as well (48000 Hz, 1 ch)"), 1);
    ASSERT_TRUE(model().runIOCycles(mic, 4));

    const std::vector<float> samples = drain(*capture.ring());
    // 4 blocks of 512 are 2048 samples, none held back: equal rates need no neighbour to
    // interpolate with.
    ASSERT_EQ(samples.size(), 4 * kBlock);
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], float(i)) << i;
}

TEST_F(InputCaptureTest, BeforeTheCaptureRateIsKnownBlocksPassUnchanged)
{
    const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 24000, ramp(24000));
    InputCapture capture;
    ASSERT_TRUE(capture.start());
    ASSERT_TRUE(model().runIOCycles(mic, 3));
    // No target rate was set, so the 24 kHz blocks go through one to one, giving 1536 samples and
    // not about twice as many.
    EXPECT_EQ(drain(*capture.ring()).size(), 3 * kBlock);
}

// Half the capture rate: twice the samples, each on or halfway between two
// input samples, and no seam where one block meets the next.
TEST_F(InputCaptureTest, AHalfRateDeviceIsInterpolatedToTwiceTheSamplesWithoutSeams)
{
    const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 24000, ramp(24000));
    InputCapture capture;
    capture.setTargetRate(48000);
    ASSERT_TRUE(capture.start());
    constexpr int blocks = 40;
    ASSERT_TRUE(model().runIOCycles(mic, blocks));

    const std::vector<float> samples = drain(*capture.ring());
    // The first block starts at its first sample, every later one half a
    // sample before it.
    EXPECT_EQ(samples.size(), std::size_t(2 * kBlock * blocks - 2));
    for (std::size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 0.5f * float(i)) << i;
}

TEST_F(InputCaptureTest, AConstantStaysConstantAtAnyRatio)
{
    for (const double deviceRate : {24000.0, 44100.0, 96000.0}) {
        SCOPED_TRACE(deviceRate);
        const AudioObjectID mic = addMicrophone(QStringLiteral("Mic%1").arg(deviceRate), deviceRate,
                                                constant(0.25f, deviceRate));
        InputCapture capture;
        capture.setTargetRate(48000);
        ASSERT_TRUE(capture.start());
        ASSERT_TRUE(model().runIOCycles(mic, 20));
        const std::vector<float> samples = drain(*capture.ring());
        // 10240 input samples become 20480 at 24 kHz, about 11145.6 at 44.1 kHz and 5120 at 96
        // kHz. The tolerance of 2 covers the fraction and what waits for a following block.
        const double expected = 20.0 * kBlock * 48000.0 / deviceRate;
        EXPECT_NEAR(double(samples.size()), expected, 2.0);
        // Exact equality also covers the block borders: blending with zero instead of the carried
        // sample would give values below 0.25.
        for (const float sample : samples)
            ASSERT_EQ(sample, 0.25f);
        // Stopped before its device goes, so the capture does not try to follow the removal.
        capture.stop();
        model().removeDevice(mic);
    }
}

TEST_F(InputCaptureTest, ANewCaptureRateTakesEffectAtTheNextBlockWithoutResettingThePhase)
{
    const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 24000, ramp(24000));
    InputCapture capture;
    capture.setTargetRate(48000);
    ASSERT_TRUE(capture.start());
    ASSERT_TRUE(model().runIOCycles(mic, 5));
    const std::size_t before = drain(*capture.ring()).size();
    EXPECT_EQ(before, std::size_t(2 * kBlock * 5 - 2));

    capture.setTargetRate(32000); // 0.75 input samples per output sample
    ASSERT_TRUE(model().runIOCycles(mic, 6));
    const std::vector<float> after = drain(*capture.ring());
    // 3072 input samples at a step of 0.75 make 4096 output samples.
    EXPECT_NEAR(double(after.size()), 6.0 * kBlock / 0.75, 2.0);
    // It carries on from the last sample of the old ratio, half a sample on
    // (2558.5 was the last), then in steps of 0.75.
    ASSERT_FALSE(after.empty());
    // 2558.5 + 0.5: the next position was already fixed by the old step, and the step of 0.75
    // applies from there on. A phase reset would start at 2560, the first sample of the new block.
    EXPECT_EQ(after.front(), 2559.0f);
    for (std::size_t i = 1; i < after.size(); ++i)
        ASSERT_EQ(after[i] - after[i - 1], 0.75f) << i;
}

TEST_F(InputCaptureTest, AnInputDeviceThatCannotBeOpenedSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void(AudioObjectID mic)> arrange;
        QtMsgType type;
        const char* message;
    };
    // The cases break the opening one stage later each time: finding the device, reading its
    // streams, counting its channels, creating the IO procedure and starting the device. Each
    // stage has its own message.
    const Case cases[] = {
        {"no default input", [](AudioObjectID) { model().setDefaultInputDevice(kUnknownObject); }, QtInfoMsg,
         "quilvaron: no input device to listen to"},
        {"no stream configuration",
         [](AudioObjectID mic) { model().failPropertyReads(mic, kPropertyStreamConfiguration); }, QtInfoMsg,
         "quilvaron: the default input device reports no input streams"},
        {"no input channels",
         [](AudioObjectID) {
             // A device with outputs only, made the default input, so it is found but offers no
             // channel to listen to.
             DeviceSpec speakers;
             speakers.uid = QStringLiteral("Speakers");
             speakers.outputChannels = 2;
             model().setDefaultInputDevice(model().addDevice(speakers));
         },
         QtInfoMsg, "quilvaron: the default input device has no input channels"},
        {"IO procedure", [](AudioObjectID) { model().failNext(HardwareOperation::CreateIOProcID); }, QtWarningMsg,
         "quilvaron: could not create an input IO proc"},
        {"device start", [](AudioObjectID) { model().failNext(HardwareOperation::DeviceStart); }, QtWarningMsg,
         "quilvaron: could not start input capture"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the last case broke. The manual clock is then chosen again, so the case does
        // not depend on the reset keeping it.
        model().reset();
        model().setIOClock(IOClock::Manual);
        const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 48000, constant(0.1f, 48000));
        c.arrange(mic);
        LogCapture log;
        InputCapture capture;
        EXPECT_FALSE(capture.start());
        EXPECT_EQ(log.count(c.type, QLatin1String(c.message)), 1);
        EXPECT_FALSE(capture.isListening());
        // Matters most for the failed device start, where the procedure had already been created
        // and has to be removed again.
        EXPECT_EQ(model().ioProcCount(mic), 0);
        EXPECT_EQ(model().propertyListenerCount(), 0) << "a failed start does not follow";
    }
}

TEST_F(InputCaptureTest, ItFollowsTheDefaultInputAndFlushesTheRing)
{
    const AudioObjectID builtIn = addMicrophone(QStringLiteral("BuiltIn"), 48000, constant(0.1f, 48000));
    const AudioObjectID usb = addMicrophone(QStringLiteral("USB"), 44100, constant(0.2f, 44100), false, 2);
    InputCapture capture;
    capture.setTargetRate(48000);
    ASSERT_TRUE(capture.start());
    ASSERT_TRUE(model().runIOCycles(builtIn, 2));
    // Makes sure that there is something to flush, or the empty backlog checked later would prove
    // nothing.
    ASSERT_GT(capture.backlogFrames(), 0u);

    LogCapture log;
    ASSERT_TRUE(model().setDefaultInputDevice(usb));
    deliverListeners();
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: default input changed, following it"), 1);
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: listening to the input device as well (44100 Hz, 2 ch)"), 1);
    EXPECT_EQ(capture.device(), usb);
    EXPECT_EQ(capture.deviceRate(), 44100.0);
    EXPECT_EQ(capture.backlogFrames(), 0u) << "the old device's samples are gone";
    EXPECT_EQ(model().ioProcCount(builtIn), 0);
    EXPECT_EQ(model().ioProcCount(usb), 1);
    ASSERT_TRUE(model().runIOCycles(usb, 1));
    const std::vector<float> samples = drain(*capture.ring());
    // 512 * 48000 / 44100 is about 557.3, so the conversion already uses the new device's rate.
    EXPECT_NEAR(double(samples.size()), kBlock * 48000.0 / 44100.0, 1.0);
    // Exactly 0.2: the last sample of the old device, 0.1, is not blended into the first block of
    // the new one.
    EXPECT_EQ(samples.front(), 0.2f);

    // Two changes that end where they began name the same device: nothing.
    ASSERT_TRUE(model().setDefaultInputDevice(builtIn));
    ASSERT_TRUE(model().setDefaultInputDevice(usb));
    // Both changes are delivered together, and by then the default is the open device again.
    // Reopening it would log a second line.
    deliverListeners();
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: default input changed, following it"), 1);
    EXPECT_EQ(model().ioProcCount(usb), 1);
}

TEST_F(InputCaptureTest, ARateChangeOfTheDeviceReopensItAtTheNewRate)
{
    const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 48000, constant(0.1f, 48000));
    InputCapture capture;
    capture.setTargetRate(48000);
    ASSERT_TRUE(capture.start());
    LogCapture log;
    // The default input stays the same device here; only the listener on its rate can notice this.
    ASSERT_TRUE(model().setNominalSampleRate(mic, 24000));
    deliverListeners();
    EXPECT_EQ(capture.deviceRate(), 24000.0);
    EXPECT_TRUE(capture.isListening());
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: listening to the input device as well (24000 Hz, 1 ch)"), 1);
    ASSERT_TRUE(model().runIOCycles(mic, 3));
    // 3 * 512 * 2 - 2 = 3070, the count of a conversion begun at its first sample. With the old
    // ratio of 1 it would be 1536.
    EXPECT_EQ(drain(*capture.ring()).size(), std::size_t(2 * kBlock * 3 - 2));
}

TEST_F(InputCaptureTest, WithoutAUsableDefaultInputItWaitsForTheNextOne)
{
    const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 48000, constant(0.1f, 48000));
    InputCapture capture;
    ASSERT_TRUE(capture.start());
    LogCapture log;
    // The capture loses its device but goes on following the default input, unlike after a failed
    // start, which leaves no listener.
    ASSERT_TRUE(model().removeDevice(mic));
    deliverListeners();
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: no input device to listen to"), 1);
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: the new default input cannot be listened to; waiting for another"), 1);
    EXPECT_FALSE(capture.isListening());

    const AudioObjectID next = addMicrophone(QStringLiteral("Next"), 48000, constant(0.3f, 48000));
    deliverListeners();
    EXPECT_TRUE(capture.isListening());
    EXPECT_EQ(capture.device(), next);
    ASSERT_TRUE(model().runIOCycles(next, 1));
    // No target rate was set in this test, so the block passes unchanged.
    EXPECT_EQ(drain(*capture.ring()).size(), kBlock);

    capture.stop();
    EXPECT_EQ(model().propertyListenerCount(), 0);
    EXPECT_EQ(model().ioProcCount(next), 0);
}

TEST_F(InputCaptureTest, TheSourcesSwitchStartsTheMicrophoneAtTheCaptureRate)
{
    addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"));
    CoreAudioTapSource source;
    // A failed switch-on also leaves the switch off, and a later call has to ask again.
    EXPECT_FALSE(source.setInputEnabled(true)) << "no microphone yet";
    EXPECT_FALSE(source.inputEnabled());

    const AudioObjectID mic = addMicrophone(QStringLiteral("Mic"), 24000, constant(0.5f, 24000));
    model().setIOClock(IOClock::RealTime);
    ASSERT_TRUE(source.start());
    // Chosen before the microphone opens, so its samples come only from the cycles requested
    // below.
    model().setIOClock(IOClock::Manual);
    EXPECT_TRUE(source.setInputEnabled(true));
    // Switching on twice opens only one capture, as the block count below confirms.
    EXPECT_TRUE(source.setInputEnabled(true));
    EXPECT_TRUE(source.inputEnabled());
    ASSERT_TRUE(model().runIOCycles(mic, 2));
    // 2 blocks of 512 at half the capture rate give 2048 - 2 = 2046 samples.
    EXPECT_EQ(source.inputBacklogFrames(), 2 * 2 * kBlock - 2) << "converted to the capture's 48 kHz";

    EXPECT_TRUE(source.setInputEnabled(false));
    EXPECT_EQ(source.inputBacklogFrames(), 0u) << "samples remain, but the switch is off";
    // The ring itself is not emptied by the switch; only the reported backlog drops to 0.
    EXPECT_GT(source.inputRing()->available(), 0u);
    EXPECT_EQ(model().ioProcCount(mic), 0);

    // Stopping capture leaves the microphone's switch alone.
    EXPECT_TRUE(source.setInputEnabled(true));
    source.stop();
    EXPECT_TRUE(source.inputEnabled());
    EXPECT_EQ(model().ioProcCount(mic), 1);
}

} // namespace
