// From a modelled process playing a tone to the analysed frames, wired the
// way the application wires capture and analysis.
#include "AudioController.h"
#include "Eventually.h"
#include "CaptureFixture.h"
#include "DspWorker.h"
#include "SpectrumAnalyzer.h"

#include "appkit/WorkspaceModel.h"
#include "coreaudio/SoundServer.h"

#include "PrivateSoundServer.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;

namespace {

// The controller and its source live on the test's thread and the DspWorker on its own; samples
// pass between them through the source's rings. Frames come back by polling latestFrame, silence
// reports by queued signals, so a test has to keep running events for the controller to hear of
// them.
class CaptureEndToEndTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"));
        // Amplitude 0.3 has an RMS of 0.3 / sqrt(2) = 0.212, about -13.5 dB, so a level above -20
        // dB serves as the sign that the tone is present.
        addPlayer(900, Signal::sine(1000.0, 0.3), QStringLiteral("org.example.tone"));
    }

    void TearDown() override
    {
        // A test that was skipped or failed in SetUp still comes through here, with no controller
        // and a thread that was not started.
        if (controller)
            controller->stop();
        if (thread.isRunning()) {
            // stop has to run on the worker's own thread, and the blocking call needs that
            // thread's event loop still turning, so it comes before quit.
            QMetaObject::invokeMethod(worker, &DspWorker::stop, Qt::BlockingQueuedConnection);
            thread.quit();
            // Deferred deletions run before the thread ends, so the worker is gone once this
            // returns. The controller goes after it, because the worker holds pointers to rings it
            // got from the controller's source.
            thread.wait();
        }
        controller.reset();
        CaptureTest::TearDown();
    }

    void startCapture()
    {
        controller = std::make_unique<AudioController>();
        AudioSource* source = controller->source();
        auto* made = new DspWorker;
        worker = made;
        // The ring pointers are set before the worker changes threads and before the thread runs,
        // so the handover needs no lock.
        made->ring = source->ring();
        made->inputRing = source->inputRing();
        made->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, made, &QObject::deleteLater);
        // The worker already belongs to the other thread, so both connections are queued:
        // setFormat runs over there, and noteSilenceRun runs here when this thread handles its
        // events.
        QObject::connect(controller.get(), &AudioController::formatChanged, made, &DspWorker::setFormat);
        QObject::connect(made, &DspWorker::silenceRunChanged, controller.get(), &AudioController::noteSilenceRun);
        thread.start();

        ASSERT_TRUE(controller->start());
        const double rate = source->sampleRate();
        const uint epoch = source->formatEpoch();
        // The format that start arrived at is copied here and posted, so the worker need not read
        // the source from its own thread. Events posted to one object run in order, so the format
        // is set before start runs.
        QMetaObject::invokeMethod(made, [made, rate, epoch] { made->setFormat(rate, epoch); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(made, &DspWorker::start, Qt::QueuedConnection);
    }

    // Runs this thread's events until `frames` more frames have been
    // published (or ten seconds have passed); the newest of them.
    FrameState waitForFrames(std::uint32_t frames)
    {
        // Stays default-constructed if no frame turns up in time. The result of the wait is
        // dropped, so a timeout shows in the callers' expectations.
        FrameState newest;
        std::uint32_t first = 0;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                FrameState copy;
                if (!worker->latestFrame(copy))
                    return false;
                // Zero means that no frame has been seen, and the added one keeps the mark above
                // zero even for frame 0. If the first look finds frame 41 and 10 are asked for,
                // the mark is 42 and the wait ends at frame 52 or later.
                if (first == 0)
                    first = copy.frameIndex + 1;
                newest = copy;
                return copy.frameIndex >= first + frames;
            },
            10000));
        return newest;
    }

    // True when the newest published frame is what is wanted; it is then in
    // `frame`. For ASSERT_EVENTUALLY.
    template <typename Wanted>
    bool newestFrameIs(FrameState& frame, Wanted wanted) const
    {
        // The caller's frame is written on success alone, so a failed poll leaves what it held
        // before.
        FrameState copy;
        if (!worker->latestFrame(copy) || copy.frameIndex == 0 || !wanted(copy))
            return false;
        frame = copy;
        return true;
    }

    static int loudestBand(const FrameState& frame)
    {
        // Equal levels give the lowest band, and a frame without bands gives 0.
        int loudest = 0;
        for (int i = 1; i < frame.bandCount; ++i) {
            if (frame.levels[i] > frame.levels[loudest])
                loudest = i;
        }
        return loudest;
    }

    // The band whose bins hold the frequency, at the rate the capture runs.
    static int bandHolding(double frequency, double rate)
    {
        // Configured with the worker's band count, so that an index found here can be compared
        // with an index into a frame's levels.
        SpectrumAnalyzer analyzer;
        analyzer.configure(rate, DspWorker::Bands);
        // A fractional bin: with a window of 4096 samples, 1000 Hz would lie at 85.33 at 48000 Hz
        // and at 92.88 at 44100 Hz. The rate therefore has to be the one the frame was captured
        // at.
        const double bin = frequency * analyzer.windowSize() / rate;
        const auto& bands = analyzer.bandMapper().bands();
        for (int i = 0; i < int(bands.size()); ++i) {
            // Bands are bounded by whole bins, so half a bin is added on each side to leave no gap
            // between neighbours. Bin 85.33 belongs to a band ending at 85, and 85.5 exactly goes
            // to the lower band because it is tried first.
            if (bin >= bands[i].firstBin - 0.5 && bin <= bands[i].lastBin + 0.5)
                return i;
        }
        return -1;
    }

    // The named applications that are audible, the loudest first.
    QList<AudioProcess> audibleApplications() const
    {
        QList<AudioProcess> audible;
        for (const AudioProcess& process : controller->source()->audioProcesses()) {
            // The name test drops players without a workspace entry, such as the tone with pid 900
            // that SetUp adds.
            if (process.audible && !process.name.isEmpty())
                audible.append(process);
        }
        std::sort(audible.begin(), audible.end(),
                  [](const AudioProcess& a, const AudioProcess& b) { return a.levelDb > b.levelDb; });
        return audible;
    }

    // Null until startCapture, which lets a test arrange devices, players and access before
    // anything is captured.
    std::unique_ptr<AudioController> controller;
    QThread thread;
    // The worker is deleted through the thread's finished signal, not by this fixture, and the
    // QPointer then turns null.
    QPointer<DspWorker> worker;
};

TEST_F(CaptureEndToEndTest, APlayingToneIsTheLoudestBandAndAccessIsGranted)
{
    startCapture();
    // Set up before frames are awaited, since access may be granted during that wait.
    QSignalSpy changed(controller.get(), &AudioController::permissionChanged);

    const FrameState frame = waitForFrames(30);
    const int expected = bandHolding(1000.0, controller->source()->sampleRate());
    // This also rules out -1 for no band, and 0, which loudestBand would return for an empty
    // frame.
    ASSERT_GE(expected, 10) << "1 kHz lies in the middle of the bands";
    EXPECT_EQ(loudestBand(frame), expected);
    EXPECT_GT(frame.rmsDb, -20.0f);
    EXPECT_GT(frame.presence, 0.0f);
    EXPECT_EQ(frame.epoch, controller->source()->formatEpoch());

    // Signal arrived, so the next evaluation grants access.
    if (controller->permissionState() != PermissionState::Granted) {
        // wait returns for a new emission only, so a grant that has already happened must be ruled
        // out first or this would time out.
        ASSERT_TRUE(changed.wait(3000));
    }
    EXPECT_EQ(controller->permissionState(), PermissionState::Granted);
}

TEST_F(CaptureEndToEndTest, SilenceUntilAccessIsGrantedKeepsProbingUntilTheRetry)
{
    model().setTapAccess(TapAccess::ZerosUntilGranted);
    startCapture();
    // Frames keep coming while the tap delivers zeros, so it is the level and not the frame count
    // that tells silence from sound.
    const FrameState silent = waitForFrames(80);
    EXPECT_EQ(silent.rmsDb, -120.0f);
    EXPECT_EQ(controller->permissionState(), PermissionState::Probing);
    // Even after 80 silent frames the state has not moved on to a denial.
    EXPECT_TRUE(controller->isEvaluating());

    model().grantTapAccess();
    controller->retryAfterGrant();
    // The spy is made after the retry, so the grant has to come from a later evaluation; one made
    // inside retryAfterGrant would not be counted.
    QSignalSpy changed(controller.get(), &AudioController::permissionChanged);
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_EQ(controller->permissionState(), PermissionState::Granted);
    const FrameState playing = waitForFrames(10);
    EXPECT_GT(playing.rmsDb, -20.0f);
}

TEST_F(CaptureEndToEndTest, AProcessPlayingASineIsTheLoudestAudibleApplication)
{
    using appkit::WorkspaceModel;
    // Each pid appears both here and in a player below. That match gives the audio process its
    // name.
    WorkspaceModel::addRunningApplication({QStringLiteral("org.example.sine"), QStringLiteral("Sine Player"), {}, 910001});
    WorkspaceModel::addRunningApplication({QStringLiteral("org.example.hum"), QStringLiteral("Hum"), {}, 910002});
    WorkspaceModel::addRunningApplication({QStringLiteral("org.example.mute"), QStringLiteral("Mute"), {}, 910003});
    addPlayer(910001, Signal::sine(440.0, 0.5), QStringLiteral("org.example.sine"));
    addPlayer(910002, Signal::sine(100.0, 0.01), QStringLiteral("org.example.hum"));
    addPlayer(910003, Signal::silence(), QStringLiteral("org.example.mute"));
    startCapture();

    // Four players exist but two count: Mute plays silence, and the fixture's tone has no name,
    // although at -13.5 dB it is louder than Hum at about -43 dB.
    ASSERT_EVENTUALLY(audibleApplications().size() == 2, 10000);
    const QList<AudioProcess> audible = audibleApplications();
    EXPECT_EQ(audible[0].name, "Sine Player");
    // 0.5 / sqrt(2) = 0.354, which is about -9.03 dB.
    EXPECT_NEAR(audible[0].levelDb, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 1.0);
    EXPECT_EQ(audible[1].name, "Hum");
}

TEST_F(CaptureEndToEndTest, ANewDefaultOutputKeepsTheFramesComingAtItsRateWithANewEpoch)
{
    startCapture();
    const FrameState before = waitForFrames(5);
    ASSERT_EQ(before.epoch, 1u);
    ASSERT_EQ(controller->source()->sampleRate(), 48000.0);

    QSignalSpy format(controller.get(), &AudioController::formatChanged);
    // The new output becomes the default at once and its rate changes straight after. Both
    // together are expected to end at 44100 Hz with epoch 2, with no further epoch for the rate.
    const AudioObjectID headphones = addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"));
    model().setNominalSampleRate(headphones, 44100);
    ASSERT_TRUE(format.wait(3000));
    EXPECT_EQ(format.back().at(0).toDouble(), 44100.0);
    EXPECT_EQ(format.back().at(1).toUInt(), 2u);

    FrameState after;
    // The newest frame may still be one from the old device, so the epoch is awaited before any
    // frames are counted.
    ASSERT_EVENTUALLY(newestFrameIs(after, [](const FrameState& frame) { return frame.epoch == 2u; }), 5000);
    after = waitForFrames(20);
    EXPECT_EQ(after.epoch, 2u);
    EXPECT_GT(after.rmsDb, -20.0f);
    // The tone has not changed, but at 44100 Hz the same frequency falls on a different bin, so
    // the band is looked up again.
    EXPECT_EQ(loudestBand(after), bandHolding(1000.0, 44100.0));
}

TEST_F(CaptureEndToEndTest, TheMicrophoneShowsInTheBandsWhileItIsSwitchedOn)
{
    // The microphone runs at 44100 Hz against an output at 48000 Hz, so its samples must be
    // brought to the capture rate for 3 kHz to show up in the right band.
    addMicrophone(QStringLiteral("MicUID"), 44100, Signal::sine(3000.0, 0.3));
    startCapture();
    AudioSource* source = controller->source();
    const int micBand = bandHolding(3000.0, source->sampleRate());
    const int toneBand = bandHolding(1000.0, source->sampleRate());
    // If both tones shared a band, the level ratios below would compare it with itself.
    ASSERT_NE(micBand, toneBand);

    const FrameState off = waitForFrames(10);
    EXPECT_LT(off.levels[micBand], 0.3f * off.levels[toneBand]);

    ASSERT_TRUE(source->setInputEnabled(true));
    const FrameState on = waitForFrames(30);
    // Both signals have amplitude 0.3, so their bands should come out alike. The limits of 0.3 and
    // 0.6 leave a gap between off and on.
    EXPECT_GT(on.levels[micBand], 0.6f * on.levels[toneBand]);

    ASSERT_TRUE(source->setInputEnabled(false));
    // Longer than the first wait, because the band now has to fall from a raised level.
    const FrameState offAgain = waitForFrames(60);
    EXPECT_LT(offAgain.levels[micBand], 0.3f * offAgain.levels[toneBand]);
}

// The same wiring against a private sound server: null sinks "alpha"
// (48 kHz, the default) and "beta" (44.1 kHz), and a microphone "mic" that
// hears what is played into the null sink "voice".
class SoundServerCaptureTest : public CaptureEndToEndTest {
protected:
    void SetUp() override
    {
        // Calls the base fixture directly, skipping CaptureEndToEndTest::SetUp, so that the
        // modelled speakers and the 1 kHz tone are not added beside the server's devices.
        CaptureTest::SetUp();
        QString reason;
        if (!pulse.start({QStringLiteral("module-null-sink sink_name=alpha rate=48000"),
                          QStringLiteral("module-null-sink sink_name=beta rate=44100"),
                          QStringLiteral("module-null-sink sink_name=voice rate=48000"),
                          QStringLiteral("module-remap-source master=voice.monitor source_name=mic")},
                         &reason))
            GTEST_SKIP() << "no private sound server: " << reason.toStdString();
        // Has to come before connect, which is given no address of its own.
        pulse.useInThisProcess();
        ASSERT_FALSE(pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("alpha")}).isNull());
        ASSERT_FALSE(pulse.pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}).isNull());
        // Enters each application the server reports into the workspace, which is where audible
        // processes get their names.
        const auto name = [](const ServerApplication& application) {
            appkit::WorkspaceModel::addRunningApplication({application.bundleId, application.name, {}, application.pid});
        };
        backend = SoundServer::connect(std::chrono::milliseconds(5000), &reason, name);
        ASSERT_TRUE(backend) << reason.toStdString();
        setHardwareBackend(backend.get());
    }

    void TearDown() override
    {
        // Capture is stopped while the backend is still in place. The backend is then detached
        // before it is destroyed, as only a raw pointer to it was installed, and the model is
        // reset once more without it.
        CaptureEndToEndTest::TearDown();
        setHardwareBackend(nullptr);
        backend.reset();
        model().reset();
        qunsetenv("PULSE_SERVER");
    }

    // Declared before the backend, so it is destroyed after it and the server outlives its client.
    quilvaron::test::PrivateSoundServer pulse;
    std::unique_ptr<SoundServer> backend;
};

TEST_F(SoundServerCaptureTest, PlayingListsBothPlayersTheLouderFirst)
{
    // The quieter tone starts first, so an order of arrival cannot pass for an order of loudness.
    ASSERT_TRUE(pulse.play(QStringLiteral("alpha"), 1000, 0.1, QStringLiteral("Quiet"), QStringLiteral("com.example.Quiet")));
    ASSERT_TRUE(pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("Loud"), QStringLiteral("com.example.Loud")));
    startCapture();
    // Both levels settle at their tones' RMS.
    const auto settled = [&] {
        const QList<AudioProcess> audible = audibleApplications();
        // The list is sorted, so entry 1 is the quieter tone. Its RMS is 0.1 / sqrt(2) = 0.0707 or
        // -23.0 dB, and -24.5 is that less the tolerance of 1.5 used below.
        return audible.size() == 2 && audible[1].levelDb > -24.5f;
    };
    ASSERT_EVENTUALLY(settled(), 15000);
    const QList<AudioProcess> audible = audibleApplications();
    EXPECT_EQ(audible[0].name, "Loud");
    EXPECT_EQ(audible[0].bundleId, "com.example.Loud");
    EXPECT_NEAR(audible[0].levelDb, 20.0 * std::log10(0.5 / std::sqrt(2.0)), 1.5);
    EXPECT_EQ(audible[1].name, "Quiet");
    EXPECT_NEAR(audible[1].levelDb, 20.0 * std::log10(0.1 / std::sqrt(2.0)), 1.5);

    // The whole mix reaches the analysis.
    const FrameState frame = waitForFrames(10);
    // The two tones together have an RMS of sqrt(0.125 + 0.005) = 0.36, about -8.9 dB.
    EXPECT_GT(frame.rmsDb, -15.0f);
    EXPECT_EQ(loudestBand(frame), bandHolding(440.0, 48000.0));
}

TEST_F(SoundServerCaptureTest, ANewDefaultSinkIsFollowedWithANewEpoch)
{
    ASSERT_TRUE(pulse.play(QStringLiteral("beta"), 1000, 0.3, QStringLiteral("Tone"), QStringLiteral("com.example.Tone"),
                           60.0, 44100));
    startCapture();
    const FrameState before = waitForFrames(5);
    ASSERT_EQ(before.epoch, 1u);
    ASSERT_EQ(controller->source()->sampleRate(), 48000.0);
    EXPECT_LT(before.rmsDb, -60.0f); // nothing plays into alpha

    QSignalSpy format(controller.get(), &AudioController::formatChanged);
    ASSERT_FALSE(pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("beta")}).isNull());
    ASSERT_TRUE(format.wait(5000));
    EXPECT_EQ(format.back().at(0).toDouble(), 44100.0);
    EXPECT_EQ(format.back().at(1).toUInt(), 2u);

    FrameState after;
    ASSERT_EVENTUALLY(newestFrameIs(after, [](const FrameState& frame) { return frame.epoch == 2u; }), 5000);
    // The first frames of epoch 2 may come before any sound from beta, so the level is awaited
    // separately.
    ASSERT_EVENTUALLY(newestFrameIs(after, [](const FrameState& frame) { return frame.rmsDb > -20.0f; }), 10000);
    after = waitForFrames(20); // past the tone's onset
    EXPECT_EQ(after.epoch, 2u);
    EXPECT_EQ(loudestBand(after), bandHolding(1000.0, 44100.0));
}

TEST_F(SoundServerCaptureTest, TheMicrophoneIsTheServersDefaultSource)
{
    ASSERT_TRUE(pulse.play(QStringLiteral("alpha"), 1000, 0.3, QStringLiteral("Tone"), QStringLiteral("com.example.Tone")));
    // This goes into voice and not into the default sink, so 3 kHz can reach the bands through the
    // microphone alone.
    ASSERT_TRUE(pulse.play(QStringLiteral("voice"), 3000, 0.3, QStringLiteral("Voice"), QStringLiteral("com.example.Voice")));
    startCapture();
    AudioSource* source = controller->source();
    const int micBand = bandHolding(3000.0, source->sampleRate());
    const int toneBand = bandHolding(1000.0, source->sampleRate());
    ASSERT_NE(micBand, toneBand);

    FrameState off;
    ASSERT_EVENTUALLY(newestFrameIs(off, [](const FrameState& frame) { return frame.rmsDb > -20.0f; }), 10000);
    off = waitForFrames(20); // past the tone's onset
    EXPECT_LT(off.levels[micBand], 0.3f * off.levels[toneBand]);
    ASSERT_TRUE(source->setInputEnabled(true));
    FrameState on;
    // Polled rather than counted in frames, since the time the server takes to deliver the
    // microphone is not fixed.
    ASSERT_EVENTUALLY(newestFrameIs(on, [&](const FrameState& frame) {
                          return frame.levels[micBand] > 0.6f * frame.levels[toneBand];
                      }),
                      10000);
    ASSERT_TRUE(source->setInputEnabled(false));
}

TEST_F(SoundServerCaptureTest, LosingTheServerWhileCapturingFailsTheRebuild)
{
    ASSERT_TRUE(pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("Tone"), QStringLiteral("com.example.Tone")));
    startCapture();
    FrameState playing;
    // Sound in a frame proves that capture was really working before the server is taken away.
    ASSERT_EVENTUALLY(newestFrameIs(playing, [](const FrameState& frame) { return frame.rmsDb > -20.0f; }), 10000);
    pulse.kill();
    // The loss is noticed while events run, so the status is polled. This text marks a failed
    // rebuild, as opposed to a first start that failed.
    ASSERT_EVENTUALLY_EQ(controller->source()->statusText(),
                         QStringLiteral("lost the audio device and could not rebuild"), 10000)
        << controller->source()->statusText().toStdString();
    EXPECT_FALSE(controller->source()->isRunning());
}

} // namespace
