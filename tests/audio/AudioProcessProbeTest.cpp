// The output-device and process lists, read from the modelled hardware.
#include "AudioProcessProbe.h"
#include "CaptureFixture.h"

#include <QCoreApplication>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::test::CaptureTest;

namespace {

using ProbeTest = CaptureTest;

// Keeps the order of the list, so a comparison with the result checks the sorting as well as the
// content.
QStringList namesOf(const QList<AudioDevice>& devices)
{
    QStringList names;
    for (const AudioDevice& device : devices)
        names << device.name;
    return names;
}

// Next to the speakers stand three devices that each fail for one reason: no name, input channels
// only, and a stream configuration that cannot be read.
TEST_F(ProbeTest, OnlyNamedDevicesWithOutputChannelsAreOffered)
{
    const AudioObjectID speakers = addOutput(QStringLiteral("spk"), QStringLiteral("Speakers"), false);
    addOutput(QStringLiteral("nameless"), QString(), false);
    DeviceSpec microphone;
    microphone.uid = QStringLiteral("mic");
    microphone.name = QStringLiteral("Microphone");
    microphone.inputChannels = 1;
    model().addDevice(microphone);
    const AudioObjectID unreadable = addOutput(QStringLiteral("odd"), QStringLiteral("Odd"), false);
    // A failed read counts as having no output channels, so the device is left out although it has
    // a name.
    model().failPropertyReads(unreadable, kPropertyStreamConfiguration);

    const QList<AudioDevice> devices = AudioProcessProbe::listOutputDevices();
    ASSERT_EQ(devices.size(), 1);
    EXPECT_EQ(devices.front().id, speakers);
    EXPECT_EQ(devices.front().uid, "spk");
    EXPECT_EQ(devices.front().name, "Speakers");
    EXPECT_FALSE(devices.front().isDefault);
}

TEST_F(ProbeTest, TheDefaultOutputComesFirstAndTheOthersByName)
{
    addOutput(QStringLiteral("c"), QStringLiteral("Cinema"), false);
    addOutput(QStringLiteral("z"), QStringLiteral("Zone Speakers"), true);
    addOutput(QStringLiteral("a"), QStringLiteral("Amplifier"), false);
    const QList<AudioDevice> devices = AudioProcessProbe::listOutputDevices();
    // Added as Cinema, Zone Speakers, Amplifier, so neither the order of adding nor the name alone
    // gives this result: the default leads although its name sorts last.
    EXPECT_EQ(namesOf(devices), (QStringList{"Zone Speakers", "Amplifier", "Cinema"}));
    EXPECT_TRUE(devices.front().isDefault);
    EXPECT_FALSE(devices.back().isDefault);

    // With no default device nothing is moved to the front, and Zone Speakers falls to its place
    // by name.
    model().setDefaultOutputDevice(kUnknownObject);
    EXPECT_EQ(namesOf(AudioProcessProbe::listOutputDevices()), (QStringList{"Amplifier", "Cinema", "Zone Speakers"}));
}

TEST_F(ProbeTest, WithoutADeviceListThereAreNoDevices)
{
    addOutput(QStringLiteral("spk"), QStringLiteral("Speakers"));
    // The device itself is still there; only reading the list fails, and the result is an empty
    // list.
    model().failPropertyReads(kSystemObject, kPropertyDeviceList);
    EXPECT_TRUE(AudioProcessProbe::listOutputDevices().isEmpty());
}

TEST_F(ProbeTest, ProcessesAreListedInOrderWithoutThisProgram)
{
    const AudioObjectID player = addPlayer(700, Signal::sine(440, 0.1), QStringLiteral("org.example.player"));
    // Registered under the process identifier of the running test program, which the listing has
    // to leave out.
    const AudioObjectID self = addPlayer(static_cast<Int32>(QCoreApplication::applicationPid()), Signal::silence(),
                                         QStringLiteral("com.veltragonics.quilvaron"));
    const AudioObjectID quiet = addPlayer(701, Signal::silence());
    // Not playing is no reason to be left out: the process stays in the list and only its
    // runningOutput flag is false.
    model().setProcessRunningOutput(quiet, false);
    const AudioObjectID unreadable = addPlayer(702, Signal::silence(), QStringLiteral("org.example.unreadable"));
    // A process whose identifier cannot be read is dropped, which leaves two of the four.
    model().failPropertyReads(unreadable, kPropertyProcessPID);
    (void)self;

    const QList<AudioProcess> processes = AudioProcessProbe::listProcesses();
    ASSERT_EQ(processes.size(), 2);
    EXPECT_EQ(processes[0].objectId, player);
    EXPECT_EQ(processes[0].pid, 700);
    EXPECT_EQ(processes[0].bundleId, "org.example.player");
    EXPECT_TRUE(processes[0].runningOutput);
    // The player has a sine as its signal, yet the listing reports the floor level and not
    // audible: it does not measure the sound.
    EXPECT_EQ(processes[0].levelDb, -120.0f);
    EXPECT_FALSE(processes[0].audible);

    EXPECT_EQ(processes[1].objectId, quiet);
    EXPECT_TRUE(processes[1].bundleId.isEmpty());
    EXPECT_FALSE(processes[1].runningOutput);
    EXPECT_TRUE(AudioProcessProbe::isAvailable());
}

TEST_F(ProbeTest, ANegativeProcessIdentifierKeepsItsSign)
{
    addPlayer(-5, Signal::silence());
    const QList<AudioProcess> processes = AudioProcessProbe::listProcesses();
    ASSERT_EQ(processes.size(), 1);
    // Read as an unsigned 32-bit number, -5 would come out as 4294967291.
    EXPECT_EQ(processes.front().pid, -5);
}

TEST_F(ProbeTest, WithoutProcessesNothingIsAvailable)
{
    EXPECT_FALSE(AudioProcessProbe::isAvailable());
    EXPECT_TRUE(AudioProcessProbe::listProcesses().isEmpty());
    addPlayer(700, Signal::silence());
    // Now a process exists but the list cannot be read, which has to look the same as having no
    // processes.
    model().failPropertyReads(kSystemObject, kPropertyProcessList);
    EXPECT_FALSE(AudioProcessProbe::isAvailable());
    EXPECT_TRUE(AudioProcessProbe::listProcesses().isEmpty());
}

} // namespace
