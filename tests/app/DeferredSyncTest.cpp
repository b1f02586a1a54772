// The settings file is written at most once per interval, not after every
// change: a dragged slider changes a whole parameter group many times a second.
#include "DeferredSync.h"
#include "Eventually.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

using namespace quilvaron;

namespace {

// Gives each test an empty settings store and a view of its file that bypasses QSettings, whose
// own reads would also return values not yet written.
class StoreFlush : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings().clear();
        // Writes the cleared state out at once; otherwise keys from an earlier run could still be
        // in the file and be taken for a new write.
        QSettings().sync();
        path = QSettings().fileName();
    }
    void TearDown() override
    {
        QSettings().clear();
        QSettings().sync();
    }

    QByteArray onDisk() const
    {
        QFile file(path);
        // A file that cannot be opened reads as empty, so a wait for a key simply goes on until
        // the file exists.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Lets every event that is already due run, as the event loop would
    // between two slider steps.
    static void turnTheEventLoop()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    QString path;
};

RenderStyle::Ring ringWithSegments(int segments)
{
    RenderStyle::Ring ring;
    ring.segments = segments;
    return ring;
}

} // namespace

TEST_F(StoreFlush, AGroupChangeIsReadableAtOnceAndReachesTheDiskAfterTheInterval)
{
    Settings settings(nullptr, QStringLiteral("quilvaron"));
    settings.setRing(ringWithSegments(300));
    turnTheEventLoop();
    EXPECT_EQ(settings.ring().segments, 300);
    EXPECT_FALSE(onDisk().contains("segments=300")) << "not written on the next event-loop turn";
    ASSERT_EVENTUALLY(onDisk().contains("segments=300"), DeferredSync::intervalMs * 5);
}

TEST_F(StoreFlush, ManyStepsInARowAreWrittenTogether)
{
    Settings settings(nullptr, QStringLiteral("quilvaron"));
    settings.setRing(ringWithSegments(100));
    // Waits for the first write, so that the steps below start with nothing pending.
    ASSERT_EVENTUALLY(onDisk().contains("segments=100"), DeferredSync::intervalMs * 5);

    for (int step = 101; step <= 140; ++step) {
        settings.setRing(ringWithSegments(step));
        turnTheEventLoop();
    }
    // Holds only while the forty steps, each with its own turn of the event loop, take less than
    // one interval.
    EXPECT_FALSE(onDisk().contains("segments=140")) << "the steps wait for one write";
    ASSERT_EVENTUALLY(onDisk().contains("segments=140"), DeferredSync::intervalMs * 5);
}

TEST_F(StoreFlush, ClosingTheStoreWritesWhatIsPending)
{
    {
        // The inner block destroys the settings before the file is read. No event loop runs in
        // between, so the write has to come from the destruction itself.
        Settings settings(nullptr, QStringLiteral("quilvaron"));
        RenderStyle::Bloom bloom;
        bloom.intensity = 3.25;
        settings.setBloom(QStringLiteral("ring"), bloom);
        settings.setGradientId(QStringLiteral("lagoon"));
    }
    const QByteArray file = onDisk();
    EXPECT_TRUE(file.contains("intensity=3.25"));
    EXPECT_TRUE(file.contains("gradient=lagoon"));
}

TEST_F(StoreFlush, TheWelcomeKeysAreStillWrittenAtOnce)
{
    Settings settings(nullptr, QStringLiteral("quilvaron"));
    // Left pending on purpose: the welcome change that follows must carry it to the disk without a
    // turn of the event loop.
    settings.setRing(ringWithSegments(222));
    settings.setWelcomeAtStartup(false);
    EXPECT_TRUE(onDisk().contains("welcomeAtStartup=false"));
    EXPECT_TRUE(onDisk().contains("segments=222")) << "a flush writes everything pending";

    settings.setWelcomeShown();
    EXPECT_TRUE(onDisk().contains("welcomeShown=true"));
}
