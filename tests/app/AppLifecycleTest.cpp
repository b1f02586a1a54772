#include "App.h"
#include "AudioController.h"
#include "AudioSource.h"

#include <QCoreApplication>
#include <QTest>
#include <QDir>
#include <QThread>
#include <gtest/gtest.h>

using quilvaron::App;

namespace {

qsizetype threadsOfThisProcess()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
}

// A thread that QThread::wait() has seen finish may still be exiting and
// listed for a moment; give it time to go.
qsizetype threadsOfThisProcessOnceSettled(qsizetype expected)
{
    qsizetype count = threadsOfThisProcess();
    QTest::qWaitFor(
        [&] {
            count = threadsOfThisProcess();
            return count == expected;
        },
        10000);
    return count;
}

} // namespace

TEST(AppLifecycle, ConstructionStartsNothing)
{
    App app(App::Options{});
    EXPECT_EQ(app.dspThreadObject().objectName(), "quilvaron.dsp");
    EXPECT_FALSE(app.dspThreadObject().isRunning());
    ASSERT_NE(app.audioControllerObject(), nullptr);
    EXPECT_FALSE(app.audioControllerObject()->source()->isRunning());
}

TEST(AppLifecycle, StartRunsTheDspThreadAndDestructionJoinsIt)
{
    // A first run lets the toolkit start the threads it keeps for the rest
    // of the process (the display connection's event reader, for one).
    {
        App warmUp(App::Options{});
        ASSERT_TRUE(warmUp.start());
        QCoreApplication::processEvents();
    }
    const qsizetype before = threadsOfThisProcessOnceSettled(threadsOfThisProcess() - 2);
    {
        App app(App::Options{});
        ASSERT_TRUE(app.start());
        EXPECT_TRUE(app.dspThreadObject().isRunning());
        // The DSP thread, the capture source's meter thread, the capture
        // device's IO thread (no process is metered, so the meter has none),
        // and the analytics SDK's update and timer threads (its first
        // settings fetch ends soon).
        EXPECT_EQ(threadsOfThisProcessOnceSettled(before + 5), before + 5);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(threadsOfThisProcessOnceSettled(before), before);
}

TEST(AppLifecycle, OptionsAreKeptAsGiven)
{
    App::Options options;
    options.viz = QStringLiteral("ring");
    options.previewScale = 3.0;
    App app(options);
    EXPECT_EQ(app.runOptions().viz, "ring");
    EXPECT_DOUBLE_EQ(app.runOptions().previewScale, 3.0);
}
