// The capture source's meter work on its thread: what it meters at a start
// and after a change of the process list, and its debug lines.
#include "CaptureFixture.h"
#include "Eventually.h"
#include "CoreAudioTapSource.h"

#include "appkit/WorkspaceModel.h"

#include <QCoreApplication>
#include <QTest>

using namespace quilvaron;
using namespace quilvaron::coreaudio;
using quilvaron::appkit::WorkspaceModel;
using quilvaron::test::CaptureTest;
using quilvaron::test::LogCapture;

namespace {

// Turns the meter's debug lines on for each test, because those lines show when a refresh on the
// other thread has run.
class MeterRefreshTest : public CaptureTest {
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"));
        qputenv("QUILVARON_METER_DEBUG", "1");
    }
    void TearDown() override
    {
        qunsetenv("QUILVARON_METER_DEBUG");
        CaptureTest::TearDown();
    }

    // The application is registered before its process appears, so its name is already known when
    // a running source reacts to the new process.
    AudioObjectID addNamed(Int32 pid, const QString& bundleId, const QString& name)
    {
        WorkspaceModel::addRunningApplication({bundleId, name, {}, pid});
        return addPlayer(pid, Signal::silence(), bundleId);
    }

    // Each refresh logs one such line, so the size of this list tells how many refreshes have run.
    static QStringList meteringLines(const LogCapture& log)
    {
        return log.texts(QtInfoMsg).filter(QStringLiteral("quilvaron: metering "));
    }

    static int meterTaps()
    {
        int count = 0;
        for (const TapInfo& tap : model().taps())
            count += tap.description.name().startsWith(QLatin1String("quilvaron Meter ")) ? 1 : 0;
        return count;
    }
};

TEST_F(MeterRefreshTest, StartMetersWholeApplicationsInRankOrderAndSaysWhatDidNotFit)
{
    // Alpha and its helper count as one application with two processes. Crowd's 41 exceed the 40
    // slots and are left out whole, Nameless has a bundle but no name, and 920005 has no bundle
    // and is not metered: 2 + 1 + 1 = 4.
    addNamed(920001, "org.refresh.Alpha", "Alpha");
    addNamed(920002, "org.refresh.Alpha.helper", "Alpha Helper");
    addNamed(920003, "org.refresh.Beta", "Beta");
    for (Int32 i = 0; i < 41; ++i)
        addNamed(920100 + i, "org.refresh.Crowd", "Crowd");
    addPlayer(920004, Signal::silence(), QStringLiteral("org.refresh.Nameless"));
    addPlayer(920005, Signal::silence());

    LogCapture log;
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    // The metering happens on the source's own thread, so the test has to wait for the line.
    ASSERT_EVENTUALLY_EQ(meteringLines(log).size(), 1, 5000);
    EXPECT_EQ(meteringLines(log).front(),
              "quilvaron: metering 4 process(es) across 3 app(s): org.refresh.Alpha(2), org.refresh.Beta(1), "
              "org.refresh.Nameless(1)");
    EXPECT_EQ(log.count(QtInfoMsg, "quilvaron: no tap slots left for 1 app(s): org.refresh.Crowd"), 1);
    EXPECT_EQ(log.texts(QtInfoMsg).filter("quilvaron: meter rebuilt in ").size(), 1);
    EXPECT_EQ(meterTaps(), 4);

    // A new process without a bundle leaves the metered set as it was: the
    // refresh after it makes no Core Audio object call at all.
    const int calls = model().objectCallCount();
    addPlayer(920006, Signal::silence());
    // Delivers what was posted to this thread, so that the refresh is already scheduled when the
    // next line asks.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(source.meterRefreshPending());
    // The line appears even for an unchanged set. Waiting for it proves that the refresh ran
    // before the calls are compared.
    ASSERT_EVENTUALLY_EQ(meteringLines(log).size(), 2, 5000);
    EXPECT_EQ(model().objectCallCount(), calls);

    // A new application is added to the set.
    addNamed(920007, "org.refresh.Gamma", "Gamma");
    ASSERT_EVENTUALLY_EQ(meteringLines(log).size(), 3, 5000);
    // Gamma has the highest process id but stands before Nameless, since applications without a
    // name come last.
    EXPECT_EQ(meteringLines(log).back(),
              "quilvaron: metering 5 process(es) across 4 app(s): org.refresh.Alpha(2), org.refresh.Beta(1), "
              "org.refresh.Gamma(1), org.refresh.Nameless(1)");
    ASSERT_EVENTUALLY_EQ(meterTaps(), 5, 5000);

    source.stop();
    // Checked without waiting: stop() has to finish the teardown before it returns.
    EXPECT_EQ(meterTaps(), 0);
    EXPECT_TRUE(model().aggregateDevices().isEmpty());
}

TEST_F(MeterRefreshTest, WithoutTheDebugVariableTheMeterIsQuiet)
{
    // Undoes the fixture's setting before the source is created.
    qunsetenv("QUILVARON_METER_DEBUG");
    addNamed(920201, "org.refresh.Quiet", "Quiet");
    LogCapture log;
    CoreAudioTapSource source;
    ASSERT_TRUE(source.start());
    // Waits until the meter has really built its tap; an empty log before that would prove
    // nothing.
    ASSERT_EVENTUALLY_EQ(meterTaps(), 1, 5000);
    EXPECT_TRUE(meteringLines(log).isEmpty());
    EXPECT_TRUE(log.texts(QtInfoMsg).filter("meter rebuilt").isEmpty());
}

} // namespace
