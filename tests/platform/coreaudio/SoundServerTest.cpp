// The sound-server back end against a private pulseaudio with null sinks and
// pacat players of its own.
#include "Eventually.h"
#include "ModelFixture.h"
#include "PrivateSoundServer.h"

#include "coreaudio/SoundServer.h"
#include "coreaudio/SoundServerChoice.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace quilvaron::coreaudio::test {
namespace {

// Upper limit for each wait on the server. Players, sinks and audio show up asynchronously, so the
// tests poll for a state instead of checking it once.
constexpr int kWaitMs = 10000;

// The outcome of the read is not passed on; callers compare the string with the exact value they
// expect.
QString stringProperty(AudioObjectID object, AudioObjectPropertySelector selector)
{
    QString value;
    readProperty(object, selector, value);
    return value;
}

// Reads the device list anew on each call, so it can serve as a polled condition. Some callers use
// the result as a truth value, which relies on kUnknownObject being zero.
AudioObjectID deviceWithUID(const QString& uid)
{
    for (AudioObjectID device : objectList(kSystemObject, kPropertyDeviceList)) {
        if (stringProperty(device, kPropertyDeviceUID) == uid)
            return device;
    }
    return kUnknownObject;
}

// Finds the process object the server back end made for a player. A process whose pid can't be
// read counts as pid 0, which matches no running player. As above, the list is read anew each time
// and the result doubles as a truth value.
AudioObjectID processWithPid(qint64 pid)
{
    for (AudioObjectID process : objectList(kSystemObject, kPropertyProcessList)) {
        if (propertyOr<Int32>(process, kPropertyProcessPID, 0) == pid)
            return process;
    }
    return kUnknownObject;
}

// The last `frames` samples of one channel of the recorder's first buffer.
std::vector<float> lastFrames(IORecorder& recorder, std::size_t frames, std::size_t channels = 2)
{
    // The recorder is filled while the test looks at it, so the samples are copied out under its
    // lock.
    std::lock_guard lock(recorder.mutex);
    // Too little audio gives an empty result rather than a short one. Callers that look for
    // silence must therefore rule out an empty result first.
    if (recorder.samples.empty() || recorder.samples[0].size() < frames * channels)
        return {};
    const std::vector<float>& all = recorder.samples[0];
    std::vector<float> out;
    // The samples are interleaved, so stepping by the channel count picks the first channel. For
    // 4800 stereo frames the loop covers the last 9600 floats and takes every second one.
    for (std::size_t i = all.size() - frames * channels; i < all.size(); i += channels)
        out.push_back(all[i]);
    return out;
}

// Measures the newest tenth of a second: 4800 frames at 48000 Hz, 4410 at 44100 Hz. The tones used
// here fit whole cycles into that window (440 Hz has 44, 1000 Hz has 100, 3000 Hz has 300), which
// keeps one tone from leaking into the reading of another. The rate must be that of the recorded
// device.
double toneLevel(IORecorder& recorder, double frequency, double rate)
{
    return amplitudeAt(lastFrames(recorder, std::size_t(rate / 10)), frequency, rate);
}

// Counts the calls of a listener of one system property, removed at the end;
// each call must come on the GUI thread.
struct ListenerCount {
    // The block captures this, so the object has to stay where it was built; the atomic member
    // already rules out copying. Whether the registration succeeded is kept in added, which tests
    // assert before they trust the count.
    explicit ListenerCount(AudioObjectPropertySelector selector)
        : address(globalAddress(selector))
        , block([this](UInt32, const AudioObjectPropertyAddress*) {
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++calls;
        })
    {
        added = AudioObjectAddPropertyListenerBlock(kSystemObject, &address, mainDispatchQueue(), block) == kNoError;
    }
    // Hands over the same address, queue and stored block as the registration. This has to happen
    // while the members still exist, since the block writes to calls.
    ~ListenerCount() { AudioObjectRemovePropertyListenerBlock(kSystemObject, &address, mainDispatchQueue(), block); }

    const AudioObjectPropertyAddress address;
    std::atomic<int> calls{0};
    const AudioObjectPropertyListenerBlock block;
    bool added = false;
};

// Fixture that puts a SoundServer back end, connected to a private server, behind the Core Audio
// calls. SetUp starts the server and installs the back end, tests reach it through the ordinary
// property and tap functions, and TearDown takes things apart in the reverse direction. Anything
// started with listen() belongs to the fixture and runs until TearDown.
class SoundServerTest : public CoreAudioModelTest {
protected:
    // The two sinks have different sample rates, so a test can tell which one a rate or a
    // recording came from. Tests also rely on alpha being the default output.
    void SetUp() override
    {
        model().reset();
        startServer({QStringLiteral("module-null-sink sink_name=alpha rate=48000 "
                                    "sink_properties=device.description=Alpha"),
                     QStringLiteral("module-null-sink sink_name=beta rate=44100 "
                                    "sink_properties=device.description=Beta")});
    }

    // The steps depend on each other: the server must run before this process is pointed at it,
    // and that must happen before connecting. The skip and the assertion return only from this
    // function, so code placed after the call in SetUp can't assume a back end. googletest then
    // leaves out the test body but still runs TearDown, which has to cope with a null backend.
    void startServer(const QStringList& modules)
    {
        QString reason;
        if (!pulse.start(modules, &reason))
            GTEST_SKIP() << "no private sound server: " << reason.toStdString();
        pulse.useInThisProcess();
        backend = SoundServer::connect(std::chrono::milliseconds(5000), &reason);
        ASSERT_TRUE(backend) << reason.toStdString();
        setHardwareBackend(backend.get());
    }

    // The order matters. Procedures go first because they write into the recorders, and the back
    // end is uninstalled before it is destroyed because setHardwareBackend was given a bare
    // pointer. The environment variable is cleared so that later tests in this process don't look
    // for a server that is gone.
    void TearDown() override
    {
        procs.clear();
        recorders.clear(); // after the procedures that fill them
        setHardwareBackend(nullptr);
        backend.reset();
        model().reset();
        qunsetenv("PULSE_SERVER");
    }

    // A recorder that outlives the procedures listen() starts.
    IORecorder& newRecorder() { return *recorders.emplace_back(std::make_unique<IORecorder>()); }

    // A tap of the description in a private tap-only aggregate, recorded.
    bool listen(const CATapDescription& description, IORecorder& recorder)
    {
        // A fresh UUID names the aggregate, so one test can listen several times without a clash.
        // The procedure is stored in the fixture and keeps running after the return, so the
        // recorder has to come from newRecorder() and not from the test's stack.
        const AudioObjectID tap = makeTap(description);
        if (tap == kUnknownObject)
            return false;
        const AudioObjectID aggregate = makeAggregate(QUuid::createUuid().toString(), {tap});
        procs.push_back(std::make_unique<RunningProc>());
        return procs.back()->start(aggregate, recorder);
    }

    // A stereo mixdown that names exactly one process. Each description gets its own UUID, so taps
    // of different processes can exist side by side.
    static CATapDescription processTap(AudioObjectID process)
    {
        CATapDescription description;
        description.initStereoMixdownOfProcesses({process});
        description.setUUID(QUuid::createUuid());
        description.setPrivate(true);
        return description;
    }

    // Members are destroyed in reverse order, so this declaration order keeps the same rule as
    // TearDown: procedures before recorders, the back end before the server it talks to.
    quilvaron::test::PrivateSoundServer pulse;
    std::unique_ptr<SoundServer> backend;
    // Held by pointer so that references handed out by newRecorder() stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<IORecorder>> recorders;
    std::vector<std::unique_ptr<RunningProc>> procs;
};

TEST_F(SoundServerTest, SinksAreOutputDevicesWithTheServersDefault)
{
    EXPECT_EQ(backend->serverName(), QStringLiteral("pulseaudio"));
    EXPECT_FALSE(backend->serverVersion().isEmpty());
    EXPECT_TRUE(backend->isConnected());

    const AudioObjectID alpha = deviceWithUID(QStringLiteral("alpha"));
    const AudioObjectID beta = deviceWithUID(QStringLiteral("beta"));
    ASSERT_NE(alpha, kUnknownObject);
    ASSERT_NE(beta, kUnknownObject);
    EXPECT_EQ(stringProperty(alpha, kPropertyName), QStringLiteral("Alpha"));
    EXPECT_EQ(propertyOr<Float64>(alpha, kPropertyNominalSampleRate, 0), 48000.0);
    EXPECT_EQ(propertyOr<Float64>(beta, kPropertyNominalSampleRate, 0), 44100.0);
    EXPECT_EQ(streamChannels(alpha, kScopeOutput), std::vector<UInt32>{2});
    EXPECT_EQ(propertyOr<UInt32>(alpha, kPropertyDeviceIsAlive, 0), 1u);
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultOutputDevice, 0), alpha);
    // The sinks' monitors are not microphones.
    EXPECT_EQ(deviceWithUID(QStringLiteral("alpha.monitor")), kUnknownObject);
    // The fallback of 99 separates a failed read from a successful one that reports no device.
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultInputDevice, 99), kUnknownObject);
}

TEST_F(SoundServerTest, PlayersAreProcessesThatComeAndGo)
{
    // Registered before the players start, so that both arrivals are counted.
    ListenerCount processListChanges(kPropertyProcessList);
    ASSERT_TRUE(processListChanges.added);

    auto* first = pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("First"),
                                 QStringLiteral("com.example.First"));
    auto* second = pulse.play(QStringLiteral("beta"), 1000, 0.5, QStringLiteral("Second"),
                                  QStringLiteral("com.example.Second"));
    ASSERT_TRUE(first && second);
    // A player becomes a process object only after the server has reported it, so its pid can't be
    // looked up right after play().
    ASSERT_EVENTUALLY(processWithPid(first->processId()) && processWithPid(second->processId()), kWaitMs);
    const AudioObjectID process = processWithPid(first->processId());
    EXPECT_EQ(stringProperty(process, kPropertyProcessBundleID), QStringLiteral("com.example.First"));
    ASSERT_EVENTUALLY(propertyOr<UInt32>(process, kPropertyProcessIsRunningOutput, 0) == 1, kWaitMs);
    // Two players arrived, so at least two calls are due; more are allowed.
    ASSERT_EVENTUALLY(processListChanges.calls >= 2, kWaitMs);

    // Count and pid are both taken before the player is stopped: the count so that the removal has
    // to raise it, the pid because second is not touched again after stopPlayer.
    const int before = processListChanges.calls;
    const qint64 gone = second->processId();
    pulse.stopPlayer(second);
    ASSERT_EVENTUALLY(processWithPid(gone) == kUnknownObject, kWaitMs);
    ASSERT_EVENTUALLY(processListChanges.calls > before, kWaitMs);
    EXPECT_NE(processWithPid(first->processId()), kUnknownObject);
}

TEST_F(SoundServerTest, SystemTapHearsTheDefaultSinkUntilThePlayerStops)
{
    IORecorder& recorder = newRecorder();
    // Listening starts before there is a player, so the tap also has to pick up a process that
    // arrives later.
    ASSERT_TRUE(listen(globalTap(), recorder));
    auto* player = pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("Tone"),
                                  QStringLiteral("com.example.Tone"));
    ASSERT_TRUE(player);
    // The tone has amplitude 0.5. Asking for more than 0.4 lets the wait end once the tone fills a
    // little over four fifths of the window.
    ASSERT_EVENTUALLY(toneLevel(recorder, 440, 48000) > 0.4, kWaitMs)
        << toneLevel(recorder, 440, 48000);
    {
        // The extra scope releases the lock before the polling below, where lastFrames takes the
        // same mutex.
        std::lock_guard lock(recorder.mutex);
        ASSERT_FALSE(recorder.channels.empty());
        EXPECT_EQ(recorder.channels.back(), std::vector<UInt32>{2});
        // 512 stereo frames of 4-byte floats make 4096 bytes per buffer.
        EXPECT_EQ(recorder.byteSizes.back(), std::vector<UInt32>{512 * 2 * sizeof(float)});
    }
    pulse.stopPlayer(player);
    const auto silent = [&] {
        const auto last = lastFrames(recorder, 4800);
        // An empty result doesn't count as silence. The condition also shows that the device keeps
        // delivering after the player has gone: without new buffers, the last 4800 frames would
        // still hold the tone.
        return !last.empty() && std::all_of(last.begin(), last.end(), [](float s) { return std::abs(s) < 1e-4f; });
    };
    ASSERT_EVENTUALLY(silent(), kWaitMs);
}

TEST_F(SoundServerTest, DeviceTapHearsOnlyItsSink)
{
    IORecorder& recorder = newRecorder();
    CATapDescription description;
    // Excludes no process and names stream 0 of beta, which is not the default sink. The recording
    // therefore runs at beta's 44100 Hz, the rate used to measure it.
    description.initExcludingProcesses({}, QStringLiteral("beta"), 0);
    description.setUUID(QUuid::createUuid());
    ASSERT_TRUE(listen(description, recorder));
    ASSERT_TRUE(pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("A"), QStringLiteral("com.example.A")));
    ASSERT_TRUE(pulse.play(QStringLiteral("beta"), 1000, 0.5, QStringLiteral("B"), QStringLiteral("com.example.B"),
                           60.0, 44100));
    // Waiting for the wanted tone first makes sure there is audio in the window; only then does
    // the absence of 440 Hz mean something.
    ASSERT_EVENTUALLY(toneLevel(recorder, 1000, 44100) > 0.4, kWaitMs);
    EXPECT_LT(toneLevel(recorder, 440, 44100), 0.02);
}

TEST_F(SoundServerTest, TapOfOneProcessHearsOnlyItsOwnTone)
{
    // Both players use the same sink, so the tones can only be told apart by process and not by
    // device.
    auto* low = pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("Low"), QStringLiteral("com.example.Low"));
    auto* high = pulse.play(QStringLiteral("alpha"), 1000, 0.5, QStringLiteral("High"),
                                QStringLiteral("com.example.High"));
    ASSERT_TRUE(low && high);
    // The tap names the process by its object, so that object has to exist before the description
    // is made.
    ASSERT_EVENTUALLY(processWithPid(high->processId()) != kUnknownObject, kWaitMs);

    IORecorder& recorder = newRecorder();
    ASSERT_TRUE(listen(processTap(processWithPid(high->processId())), recorder));
    ASSERT_EVENTUALLY(toneLevel(recorder, 1000, 48000) > 0.4, kWaitMs)
        << toneLevel(recorder, 1000, 48000);
    EXPECT_LT(toneLevel(recorder, 440, 48000), 0.02);
}

// The RMS of the last `frames` stereo frames of one buffer of the recorder.
double lastRms(IORecorder& recorder, std::size_t buffer, std::size_t frames)
{
    std::lock_guard lock(recorder.mutex);
    // Missing audio reads as 0, the same as silence. A test that waits for silence must have seen
    // a level in that buffer before.
    if (recorder.samples.size() <= buffer || recorder.samples[buffer].size() < frames * 2)
        return 0.0;
    const std::vector<float>& all = recorder.samples[buffer];
    double sum = 0.0;
    // Runs over both channels, hence the divisor of twice the frames; a constant level comes out
    // as itself.
    for (std::size_t i = all.size() - frames * 2; i < all.size(); ++i)
        sum += double(all[i]) * double(all[i]);
    return std::sqrt(sum / double(frames * 2));
}

// How many of the server's record streams carry this sample format
// ("float32le 2ch 25Hz"): the last column of pactl's short listing.
int recordStreamsWith(const quilvaron::test::PrivateSoundServer& pulse, const QString& format)
{
    const QString listing = pulse.pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")});
    int count = 0;
    // The format is the text after the last tab of each line. A null listing has no lines and
    // counts as 0.
    for (const QString& line : listing.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        count += line.section(QLatin1Char('\t'), -1) == format ? 1 : 0;
    return count;
}

// A device that gathers several taps of processes (a level meter's) hears
// each one's level at a low rate: the server sends peaks, not samples.
TEST_F(SoundServerTest, AnAggregateOfProcessTapsHearsEachOnesLevelFromLowRateStreams)
{
    auto* loud = pulse.play(QStringLiteral("alpha"), 440, 0.5, QStringLiteral("Loud"),
                                QStringLiteral("com.example.Loud"));
    auto* quiet = pulse.play(QStringLiteral("alpha"), 1000, 0.1, QStringLiteral("Quiet"),
                                 QStringLiteral("com.example.Quiet"));
    ASSERT_TRUE(loud && quiet);
    ASSERT_EVENTUALLY(processWithPid(loud->processId()) && processWithPid(quiet->processId()), kWaitMs);

    const AudioObjectID loudTap = makeTap(processTap(processWithPid(loud->processId())));
    const AudioObjectID quietTap = makeTap(processTap(processWithPid(quiet->processId())));
    ASSERT_NE(loudTap, kUnknownObject);
    ASSERT_NE(quietTap, kUnknownObject);
    // Each tap on its own records at the full rate. This is checked without waiting, so the
    // streams have to exist by the time makeTap returns.
    ASSERT_EQ(recordStreamsWith(pulse, QStringLiteral("float32le 2ch 48000Hz")), 2);
    const AudioObjectID aggregate = makeAggregate(QUuid::createUuid().toString(), {loudTap, quietTap});
    ASSERT_NE(aggregate, kUnknownObject);
    // The full-rate streams have given way to streams of 25 peaks a second.
    ASSERT_EVENTUALLY(recordStreamsWith(pulse, QStringLiteral("float32le 2ch 25Hz")) == 2
                          && recordStreamsWith(pulse, QStringLiteral("float32le 2ch 48000Hz")) == 0,
                      kWaitMs);

    // Declared before the procedure, so the procedure is destroyed first and never writes into a
    // recorder that is gone.
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(aggregate, recorder));
    // Each buffer holds its process's level: the RMS of its tone.
    const double loudRms = 0.5 / std::sqrt(2.0);
    const double quietRms = 0.1 / std::sqrt(2.0);
    // The tolerance is relative, so the quiet level is held as tightly as the loud one: about
    // 0.336 to 0.371 and 0.067 to 0.074.
    const auto near = [](double level, double expected) { return std::abs(level / expected - 1.0) < 0.05; };
    // Buffers follow the order of the taps in the aggregate: 0 is the loud process, 1 the quiet
    // one.
    ASSERT_EVENTUALLY(near(lastRms(recorder, 0, 4800), loudRms) && near(lastRms(recorder, 1, 4800), quietRms),
                      kWaitMs)
        << lastRms(recorder, 0, 4800) << " " << lastRms(recorder, 1, 4800);

    // A player that stops falls silent in its own buffer only.
    pulse.stopPlayer(quiet);
    // Exactly 0 means that all of the last 9600 samples are zero. Too little audio can't cause it
    // here, because the wait above has already measured a level in this buffer.
    ASSERT_EVENTUALLY(lastRms(recorder, 1, 4800) == 0.0, kWaitMs) << lastRms(recorder, 1, 4800);
    EXPECT_TRUE(near(lastRms(recorder, 0, 4800), loudRms)) << lastRms(recorder, 0, 4800);
}

TEST_F(SoundServerTest, NewSinksAndDefaultChangesFireTheListeners)
{
    ListenerCount deviceListChanges(kPropertyDeviceList);
    ListenerCount defaultChanges(kPropertyDefaultOutputDevice);
    ASSERT_TRUE(deviceListChanges.added && defaultChanges.added);

    // A null answer from pactl is treated as failure; an empty one would pass.
    ASSERT_FALSE(pulse.pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                              QStringLiteral("sink_name=gamma")})
                     .isNull());
    // Waits for the notification and for the new list together, since neither one proves the
    // other. It also makes sure gamma has an object before the default is compared with it below.
    ASSERT_EVENTUALLY(deviceListChanges.calls > 0 && deviceWithUID(QStringLiteral("gamma")), kWaitMs);

    ASSERT_FALSE(pulse.pactl({QStringLiteral("set-default-sink"), QStringLiteral("gamma")}).isNull());
    ASSERT_EVENTUALLY(defaultChanges.calls > 0
                          && propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultOutputDevice, 0)
                                 == deviceWithUID(QStringLiteral("gamma")),
                      kWaitMs);
}

TEST_F(SoundServerTest, LosingTheServerUnplugsEverything)
{
    IORecorder& recorder = newRecorder();
    // The tap is recording when the server dies, so the loss is handled with a stream open.
    ASSERT_TRUE(listen(globalTap(), recorder));
    // Registered after listen(), so that the count starts with the aggregate already in place.
    ListenerCount deviceListChanges(kPropertyDeviceList);
    ASSERT_TRUE(deviceListChanges.added);

    pulse.kill();
    ASSERT_EVENTUALLY(!backend->isConnected(), kWaitMs);
    ASSERT_EVENTUALLY(deviceListChanges.calls > 0, kWaitMs);
    EXPECT_EQ(deviceWithUID(QStringLiteral("alpha")), kUnknownObject);
    // With the fallback of 99, only a successful read that reports no device passes.
    EXPECT_EQ(propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultOutputDevice, 99), kUnknownObject);
    AudioObjectID tap = kUnknownObject;
    // Without a server a new tap has to be refused, not created silent.
    EXPECT_NE(AudioHardwareCreateProcessTap(globalTap(), &tap), kNoError);
}

class SoundServerMicrophoneTest : public SoundServerTest {
protected:
    // A microphone the test can speak into: a source remapped from the
    // monitor of a sink that a player plays into.
    void SetUp() override
    {
        model().reset();
        // The modules are listed in the order they depend on each other: the remapped source names
        // voice.monitor as its master, which exists only once the sink is loaded.
        startServer({QStringLiteral("module-null-sink sink_name=voice rate=48000"),
                     QStringLiteral("module-remap-source master=voice.monitor source_name=mic "
                                    "source_properties=device.description=Mic")});
    }
};

TEST_F(SoundServerMicrophoneTest, TheDefaultSourceIsTheMicrophone)
{
    ASSERT_FALSE(pulse.pactl({QStringLiteral("set-default-source"), QStringLiteral("mic")}).isNull());
    AudioObjectID microphone = kUnknownObject;
    // The assignment inside the condition keeps the object from the poll that succeeded. A failed
    // read gives 0 and the wait goes on.
    ASSERT_EVENTUALLY((microphone = propertyOr<AudioObjectID>(kSystemObject, kPropertyDefaultInputDevice, 0))
                          != kUnknownObject,
                      kWaitMs);
    EXPECT_EQ(stringProperty(microphone, kPropertyDeviceUID), QStringLiteral("mic"));
    EXPECT_EQ(stringProperty(microphone, kPropertyName), QStringLiteral("Mic"));
    EXPECT_EQ(streamChannels(microphone, kScopeInput), std::vector<UInt32>{2});

    // The tone travels from the sink to its monitor and from there into the remapped source, so
    // hearing it at the microphone proves the whole path.
    ASSERT_TRUE(pulse.play(QStringLiteral("voice"), 3000, 0.5, QStringLiteral("Voice"), QStringLiteral("com.example.Voice")));
    IORecorder recorder;
    RunningProc proc;
    ASSERT_TRUE(proc.start(microphone, recorder));
    ASSERT_EVENTUALLY(toneLevel(recorder, 3000, 48000) > 0.4, kWaitMs)
        << toneLevel(recorder, 3000, 48000);
    proc.stop();
}

TEST(SoundServerAbsentTest, NoServerMeansNoBackendAndAReason)
{
    const QTemporaryDir folder;
    // Points the client at a socket in a new, empty folder, where no server can be listening.
    // Without this the test might reach the user's own server.
    qputenv("PULSE_SERVER", QStringLiteral("unix:%1/none").arg(folder.path()).toUtf8());
    QString reason;
    EXPECT_EQ(SoundServer::connect(std::chrono::milliseconds(2000), &reason), nullptr);
    EXPECT_FALSE(reason.isEmpty());
    // Cleared so that the address doesn't reach later tests in this process.
    qunsetenv("PULSE_SERVER");
}

// The word is matched without regard to case or surrounding blanks, as " Server " and "MODEL"
// show. An unknown word such as "pulse" forces nothing and leaves the choice automatic.
TEST(SoundServerChoiceTest, TheEnvironmentWordForcesEitherBackend)
{
    const struct {
        const char* value;
        AudioBackendPreference preference;
    } cases[] = {
        {"", AudioBackendPreference::Automatic},      {"server", AudioBackendPreference::SoundServer},
        {" Server ", AudioBackendPreference::SoundServer}, {"model", AudioBackendPreference::Model},
        {"MODEL", AudioBackendPreference::Model},     {"pulse", AudioBackendPreference::Automatic},
    };
    for (const auto& entry : cases)
        EXPECT_EQ(audioBackendPreference(QString::fromLatin1(entry.value)), entry.preference) << entry.value;
}

} // namespace
} // namespace quilvaron::coreaudio::test
