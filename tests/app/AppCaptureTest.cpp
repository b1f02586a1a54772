// The controller's capture side: the list mode, the capture it starts, the
// denial warning and the capture status, over the modelled audio hardware.
#include "App.h"
#include "AudioController.h"
#include "AudioSource.h"
#include "LogCapture.h"
#include "Settings.h"

#include "coreaudio/HardwareModel.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::LogCapture;

namespace {

// Gives each test an empty settings store and a modelled machine with two outputs, Speakers as the
// default and Headphones beside it. There is no input device, so a test that needs a microphone
// adds it before it starts the App.
class AppCaptureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests here leave a saved source or a switched-off microphone in the store, and either
        // would change what the next App captures.
        QSettings raw(QStringLiteral("Veltragonics"), QStringLiteral("quilvaron"));
        raw.clear();
        raw.sync();
        // The hardware model is one shared object, so devices and taps from an earlier test have
        // to go before the two outputs are added.
        model().reset();
        addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"), true);
        addOutput(QStringLiteral("HeadphonesUID"), QStringLiteral("Headphones"), false);
    }
    void TearDown() override { model().reset(); }

    static HardwareModel& model() { return HardwareModel::shared(); }

    static void addOutput(const QString& uid, const QString& name, bool isDefault)
    {
        DeviceSpec spec;
        spec.uid = uid;
        spec.name = name;
        spec.outputChannels = 2;
        spec.defaultOutput = isDefault;
        model().addDevice(spec);
    }

    static void addMicrophone()
    {
        DeviceSpec spec;
        spec.uid = QStringLiteral("MicUID");
        spec.name = QStringLiteral("Mic");
        spec.inputChannels = 1;
        spec.defaultInput = true;
        model().addDevice(spec);
    }
};

// Listing replaces capturing: start() still succeeds, but the DSP thread stays stopped and no tap
// is made.
TEST_F(AppCaptureTest, TheListModePrintsTheOutputDevicesAndQuitsWithoutCapturing)
{
    LogCapture log;
    App::Options options;
    options.source = QStringLiteral("list");
    App app(options);
    ASSERT_TRUE(app.start());

    // The first column reads OUTPUT for the default output and "-" for the other one. The names
    // are padded so that the UIDs line up.
    EXPECT_EQ(log.texts(QtInfoMsg),
              (QStringList{"OUTPUT   Speakers                           SpeakersUID",
                           "-        Headphones                         HeadphonesUID"}));
    EXPECT_FALSE(app.dspThreadObject().isRunning());
    EXPECT_TRUE(model().taps().isEmpty());

    // The queued quit ends an event loop at its first turn.
    QTimer safety;
    // Guards against a hang. If the quit never comes, the loop ends after five seconds with code 7
    // and the check for 0 fails.
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { QCoreApplication::exit(7); });
    safety.start(5000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// Only the lower-case word lists devices. "LIST" is taken as a device UID like any other text, so
// the DSP thread runs and the source keeps the word unchanged.
TEST_F(AppCaptureTest, TheListWordIsCaseSensitive)
{
    LogCapture log;
    App::Options options;
    options.source = QStringLiteral("LIST");
    App app(options);
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(app.dspThreadObject().isRunning());
    EXPECT_EQ(app.audioControllerObject()->source()->sourceDeviceUid(), "LIST");
}

TEST_F(AppCaptureTest, StartCapturesAndTheDestructorEndsCapture)
{
    {
        App app(App::Options{});
        // Before start() the mode is empty and the rate is 0, hence the two spaces in a row after
        // "Capture:".
        EXPECT_EQ(app.captureStatus(), QStringLiteral("Capture:  \u00B7 Rate: 0 Hz")) << "nothing started yet";
        ASSERT_TRUE(app.start());
        EXPECT_EQ(model().taps().size(), 1);
        EXPECT_EQ(app.audioControllerObject()->permissionState(), PermissionState::Probing);
        EXPECT_EQ(app.captureStatus(), QStringLiteral("Capture: tap-only aggregate \u00B7 Rate: 48000 Hz"));
    }
    // The model outlives the App, so an empty list shows that the destructor removed both the tap
    // and the aggregate device built on it.
    EXPECT_TRUE(model().taps().isEmpty());
    EXPECT_TRUE(model().aggregateDevices().isEmpty());
}

TEST_F(AppCaptureTest, TheSourceOptionCapturesThatDeviceForThisRun)
{
    App::Options options;
    options.source = QStringLiteral("HeadphonesUID");
    App app(options);
    ASSERT_TRUE(app.start());
    ASSERT_EQ(model().taps().size(), 1);
    EXPECT_EQ(model().taps().front().description.deviceUID(), "HeadphonesUID");
    // With a device named, the status adds its UID after the mode; the default capture above has
    // no such part.
    EXPECT_EQ(app.captureStatus(),
              QStringLiteral("Capture: tap-only aggregate \u2014 device HeadphonesUID \u00B7 Rate: 48000 Hz"));
}

TEST_F(AppCaptureTest, TheSavedSourceIsCapturedUnlessTheCommandLineNamesAnother)
{
    {
        // The writer goes out of scope before the App is built, so the saved UID is there to be
        // read.
        Settings saved(nullptr, QStringLiteral("quilvaron"));
        saved.setSourceDeviceUid(QStringLiteral("HeadphonesUID"));
    }
    {
        App app(App::Options{});
        ASSERT_TRUE(app.start());
        EXPECT_EQ(model().taps().front().description.deviceUID(), "HeadphonesUID");
    }
    // The store still holds HeadphonesUID here, so a tap on SpeakersUID can only come from the
    // command line.
    App::Options options;
    options.source = QStringLiteral("SpeakersUID");
    App app(options);
    ASSERT_TRUE(app.start());
    EXPECT_EQ(model().taps().front().description.deviceUID(), "SpeakersUID");
    EXPECT_EQ(app.settingsStore().sourceDeviceUid(), "HeadphonesUID") << "the run's choice is not saved";
}

TEST_F(AppCaptureTest, AMicrophoneThatCannotStartTurnsTheSettingOffForLaterLaunches)
{
    // This App is built but never started, so it shows the default setting without trying the
    // microphone and thereby changing it.
    ASSERT_TRUE(App(App::Options{}).settingsStore().inputEnabled());
    {
        LogCapture log;
        App app(App::Options{});
        ASSERT_TRUE(app.start());
        // The machine has no input device yet. start() succeeds all the same, and the failed
        // attempt switches off both the running source and the saved setting.
        EXPECT_FALSE(app.audioControllerObject()->source()->inputEnabled());
        EXPECT_FALSE(app.settingsStore().inputEnabled());
        EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: no input device to listen to"), 1);
    }
    // Now a microphone could be opened, so an input that stays off must be due to the saved
    // setting and not to the hardware.
    addMicrophone();
    LogCapture log;
    App app(App::Options{});
    ASSERT_TRUE(app.start());
    EXPECT_FALSE(app.audioControllerObject()->source()->inputEnabled()) << "the next launch does not try it";
    EXPECT_TRUE(log.texts(QtInfoMsg).filter("input device").isEmpty());
}

TEST_F(AppCaptureTest, TheMicrophoneSettingSwitchesTheMicrophoneOnAtStart)
{
    addMicrophone();
    App app(App::Options{});
    ASSERT_TRUE(app.start());
    EXPECT_TRUE(app.audioControllerObject()->source()->inputEnabled());
    EXPECT_TRUE(app.settingsStore().inputEnabled());
}

TEST_F(AppCaptureTest, DeniedAccessIsWarnedOncePerChange)
{
    // Access is refused before start(), so the very first attempt to capture already meets the
    // refusal.
    model().setTapAccess(TapAccess::Refused);
    LogCapture log;
    App app(App::Options{});
    ASSERT_TRUE(app.start()) << "a failed capture start does not end the run";
    const QString warning =
        QStringLiteral("quilvaron: system audio access appears to be denied. Open the menu bar item to grant it.");
    EXPECT_EQ(log.count(QtWarningMsg, warning), 1);

    // The model still refuses, so the retry ends in the same denied state. The warning follows a
    // change of state, not each failed attempt, and the count stays at 1.
    app.audioControllerObject()->retryAfterGrant();
    EXPECT_EQ(log.count(QtWarningMsg, warning), 1) << "still denied: no change, no second warning";
}

} // namespace
