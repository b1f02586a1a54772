// The application names of the process list and of bundle identifiers, and
// the caches that keep the system from being asked again.
#include "AudioProcessProbe.h"
#include "CaptureFixture.h"

#include "appkit/WorkspaceModel.h"

#include <atomic>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::appkit::RunningApplicationSpec;
using quilvaron::appkit::WorkspaceModel;
using quilvaron::test::CaptureTest;

namespace {

// The name caches live as long as the process, so every test takes process
// identifiers and bundle identifiers no other test has used.
Int32 freshPid()
{
    static std::atomic<Int32> next{200000};
    return next++;
}

QString freshBundleId()
{
    static std::atomic<int> next{0};
    return QStringLiteral("org.example.app%1").arg(next++);
}

class ApplicationNameTest : public CaptureTest {
protected:
    AudioObjectID addNamedPlayer(Int32 pid, const QString& name)
    {
        WorkspaceModel::addRunningApplication(RunningApplicationSpec{QStringLiteral("org.example.player"), name, {}, pid});
        return addPlayer(pid, Signal::silence(), QStringLiteral("org.example.player"));
    }

    // How often listing the processes asked the system for a name.
    static int lookupsOfOneListing()
    {
        const int before = WorkspaceModel::processLookups();
        AudioProcessProbe::listProcesses();
        return WorkspaceModel::processLookups() - before;
    }
};

TEST_F(ApplicationNameTest, AProcessIsNamedAfterItsRunningApplication)
{
    const Int32 named = freshPid();
    const Int32 unnamed = freshPid();
    addNamedPlayer(named, QStringLiteral("Tone Generator"));
    addPlayer(unnamed, Signal::silence());
    const QList<AudioProcess> processes = AudioProcessProbe::listProcesses();
    ASSERT_EQ(processes.size(), 2);
    EXPECT_EQ(processes[0].name, "Tone Generator");
    EXPECT_TRUE(processes[1].name.isEmpty()) << "kept, with no running application";
}

TEST_F(ApplicationNameTest, NamesAndTheirAbsenceAreAskedForOnce)
{
    addNamedPlayer(freshPid(), QStringLiteral("Tone Generator"));
    addPlayer(freshPid(), Signal::silence());
    EXPECT_EQ(lookupsOfOneListing(), 2);
    EXPECT_EQ(lookupsOfOneListing(), 0);
}

TEST_F(ApplicationNameTest, AReusedProcessIdentifierKeepsTheOldName)
{
    const Int32 pid = freshPid();
    const AudioObjectID first = addNamedPlayer(pid, QStringLiteral("Old Player"));
    ASSERT_EQ(AudioProcessProbe::listProcesses().front().name, "Old Player");

    model().removeProcess(first);
    WorkspaceModel::removeRunningApplication(pid);
    addNamedPlayer(pid, QStringLiteral("New Player"));
    EXPECT_EQ(AudioProcessProbe::listProcesses().front().name, "Old Player");
}

// The cache is shared by the whole process, so the test first brings it to a
// known size: a sentinel that has to be looked up again shows that the cache
// was just emptied.
TEST_F(ApplicationNameTest, The514thNameEmptiesTheCacheAndStaysAlone)
{
    const AudioObjectID sentinel = addPlayer(freshPid(), Signal::silence());
    AudioProcessProbe::listProcesses();
    AudioObjectID newest = kUnknownObject;
    bool emptied = false;
    for (int i = 0; i < 600 && !emptied; ++i) {
        if (newest != kUnknownObject)
            model().removeProcess(newest);
        newest = addPlayer(freshPid(), Signal::silence());
        emptied = lookupsOfOneListing() == 2;
    }
    ASSERT_TRUE(emptied);
    // The cache now holds three names: the one that emptied it, the sentinel
    // and the newest. 510 more fill it to 513.
    model().removeProcess(sentinel);
    model().removeProcess(newest);
    for (int i = 0; i < 510; ++i)
        addPlayer(freshPid(), Signal::silence());
    EXPECT_EQ(lookupsOfOneListing(), 510);
    EXPECT_EQ(lookupsOfOneListing(), 0) << "513 names fit";

    // The 514th name empties the cache first, so that it is the only one left:
    // the next listing finds it and has to ask for all the others again.
    addPlayer(freshPid(), Signal::silence());
    EXPECT_EQ(lookupsOfOneListing(), 1);
    EXPECT_EQ(lookupsOfOneListing(), 510);
}

TEST_F(ApplicationNameTest, ABundleIsNamedByItsDisplayNameWithoutDotApp)
{
    struct Case {
        QString displayName;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("Tone Generator.app"), QStringLiteral("Tone Generator")},
        {QStringLiteral("Tone Generator.APP"), QStringLiteral("Tone Generator.APP")},
        {QStringLiteral("Tone Generator"), QStringLiteral("Tone Generator")},
        {QStringLiteral(".app"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.displayName.toStdString());
        const QString bundleId = freshBundleId();
        const QString path = QStringLiteral("/Applications/%1.app").arg(bundleId);
        WorkspaceModel::addInstalledApplication(bundleId, path);
        WorkspaceModel::setDisplayName(path, c.displayName);
        EXPECT_EQ(AudioProcessProbe::appNameForBundleId(bundleId), c.expected);
    }
}

TEST_F(ApplicationNameTest, ABundlesOwnFileNameLosesItsDotApp)
{
    const QString bundleId = freshBundleId();
    WorkspaceModel::addInstalledApplication(bundleId, QStringLiteral("/Applications/Player.app"));
    EXPECT_EQ(AudioProcessProbe::appNameForBundleId(bundleId), "Player");
}

TEST_F(ApplicationNameTest, AnApplicationThatIsNotInstalledHasNoNameAndIsAskedForOnce)
{
    const QString bundleId = freshBundleId();
    const int before = WorkspaceModel::applicationLocationLookups();
    EXPECT_TRUE(AudioProcessProbe::appNameForBundleId(bundleId).isEmpty());
    EXPECT_TRUE(AudioProcessProbe::appNameForBundleId(bundleId).isEmpty());
    EXPECT_EQ(WorkspaceModel::applicationLocationLookups(), before + 1);

    // Installed later, it is still remembered as nameless.
    WorkspaceModel::addInstalledApplication(bundleId, QStringLiteral("/Applications/Late.app"));
    EXPECT_TRUE(AudioProcessProbe::appNameForBundleId(bundleId).isEmpty());
}

TEST_F(ApplicationNameTest, AnEmptyBundleIdentifierIsNeverLookedUp)
{
    const int before = WorkspaceModel::applicationLocationLookups();
    EXPECT_TRUE(AudioProcessProbe::appNameForBundleId(QString()).isEmpty());
    EXPECT_EQ(WorkspaceModel::applicationLocationLookups(), before);
}

} // namespace
