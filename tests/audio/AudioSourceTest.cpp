/*
 * Checks what an AudioSource offers when a subclass implements only the required part, and the
 * texts of the permission states. MinimalSource keeps one running flag, set by start() and cleared
 * by stop(), from which its rate and epoch follow. Its start() emits the permission and then the
 * format before it returns, so a spy has to be attached first.
 */
#include "AudioSource.h"
#include "SampleRing.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>

using namespace quilvaron;

namespace {

// A source that gives only what every source must.
class MinimalSource : public AudioSource {
public:
    bool start() override
    {
        // Set before the signals, so that a slot asking for the rate or the epoch during the
        // emission already gets the values of a running source.
        running = true;
        emit permissionStateChanged(static_cast<int>(PermissionState::Probing));
        emit formatChanged(44100.0, 1);
        return true;
    }
    void stop() override { running = false; }
    bool isRunning() const override { return running; }
    double sampleRate() const override { return running ? 44100.0 : 0.0; }
    unsigned formatEpoch() const override { return running ? 1 : 0; }
    PermissionState permissionState() const override { return PermissionState::Unknown; }
    SampleRing* ring() override { return samples.get(); }
    quint64 callbackCount() const override { return 0; }
    quint64 overrunCount() const override { return 0; }
    QString statusText() const override { return {}; }

private:
    bool running = false;
    // Owned by the source and lent out by ring() as a plain pointer, which is valid only while the
    // source lives.
    std::unique_ptr<SampleRing> samples = std::make_unique<SampleRing>();
};

} // namespace

TEST(AudioSource, TheBaseOffersNoDevicesNoProcessesAndNoMicrophone)
{
    std::unique_ptr<AudioSource> source = std::make_unique<MinimalSource>();
    EXPECT_TRUE(source->audioProcesses().isEmpty());
    EXPECT_TRUE(source->audioDevices().isEmpty());
    // The base refuses any device, and the identifier it reports stays empty afterwards.
    EXPECT_FALSE(source->setSourceDeviceUid(QStringLiteral("some-device")));
    EXPECT_TRUE(source->sourceDeviceUid().isEmpty());
    EXPECT_FALSE(source->setInputEnabled(true));
    EXPECT_FALSE(source->inputEnabled());
    EXPECT_EQ(source->inputRing(), nullptr);
    EXPECT_EQ(source->inputBacklogFrames(), 0u);
    EXPECT_NE(source->ring(), nullptr);
}

TEST(AudioSource, StartReportsThroughItsSignals)
{
    MinimalSource source;
    QSignalSpy permission(&source, &AudioSource::permissionStateChanged);
    QSignalSpy format(&source, &AudioSource::formatChanged);
    ASSERT_TRUE(source.start());
    ASSERT_EQ(permission.count(), 1);
    // The signal carries the state as an int; 1 is PermissionState::Probing.
    EXPECT_EQ(permission.at(0).at(0).toInt(), 1);
    ASSERT_EQ(format.count(), 1);
    EXPECT_EQ(format.at(0).at(0).toDouble(), 44100.0);
    EXPECT_EQ(format.at(0).at(1).toUInt(), 1u);
}

TEST(PermissionState, HasATextForEachValue)
{
    EXPECT_EQ(permissionStateText(0), "unknown");
    EXPECT_EQ(permissionStateText(1), "probing");
    EXPECT_EQ(permissionStateText(2), "granted");
    EXPECT_EQ(permissionStateText(3), "likely denied");
    EXPECT_EQ(permissionStateText(4), "unsupported");
    // Numbers on either side of the range 0 to 4 get a placeholder text.
    EXPECT_EQ(permissionStateText(5), "?");
    EXPECT_EQ(permissionStateText(-1), "?");
    // The signals pass states as plain numbers, so the order of the enumerators must not change.
    EXPECT_EQ(static_cast<int>(PermissionState::LikelyDenied), 3);
}
