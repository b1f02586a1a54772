/*
 * Checks how NSLog formats a line and that SystemLogModel keeps it. NSLog is called with a format
 * and its arguments, and the finished text is read back from the model; formatLogLine is also
 * tested directly. The kept lines are shared by all tests, so the fixture clears them around each
 * one.
 */
#include "appkit/NSError.h"
#include "foundation/NSString.h"
#include "services/NSLog.h"
#include "services/SystemLogModel.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace quilvaron::services;
using quilvaron::appkit::NSError;
using quilvaron::foundation::NSString;

namespace {

class SystemLogTest : public ::testing::Test {
protected:
    void SetUp() override { SystemLogModel::clear(); }
    void TearDown() override { SystemLogModel::clear(); }
};

TEST_F(SystemLogTest, ALineIsWrittenWithTheObjectsDescriptionForAtSign)
{
    auto error = NSError::errorWithDomain(QStringLiteral("NSCocoaErrorDomain"), 4, QStringLiteral("The file is gone."));
    NSLog(QStringLiteral("quilvaron: relaunch failed: %@"), error);
    // Has to hold before front() is used, which is not allowed on an empty list.
    ASSERT_EQ(SystemLogModel::lines().size(), 1);
    EXPECT_EQ(SystemLogModel::lines().front(),
              "quilvaron: relaunch failed: Error Domain=NSCocoaErrorDomain Code=4 \"The file is gone.\"");
}

TEST_F(SystemLogTest, EveryConversionTakesTheNextArgumentsText)
{
    struct Case {
        QString expected;
        QString line;
    };
    // A null object pointer, printed as (null).
    const std::shared_ptr<NSError> none;
    // Arguments are used up from left to right. A double percent sign prints one and takes none, a
    // conversion without an argument prints nothing, and one cut off at the end of the format is
    // copied as it stands.
    const Case cases[] = {
        {"count 3 of 7", formatLogLine("count %d of %ld", {3, 7L})},
        {"name usb, 100%", formatLogLine("name %@, 100%%", {NSString::fromQString("usb")})},
        {"text abc", formatLogLine("text %s", {"abc"})},
        {"nothing (null)", formatLogLine("nothing %@", {none})},
        {"u 5", formatLogLine("u %u", {5u})},
        {"missing ", formatLogLine("missing %d", {})},
        {"QString kept", formatLogLine("%@ kept", {QStringLiteral("QString")})},
        {"cut off %-", formatLogLine("cut off %-", {1})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.line, c.expected);
}

TEST_F(SystemLogTest, LinesFromManyThreadsAreAllKept)
{
    // Keeps the 200 lines of this test out of syslog. The setting belongs to the model, so it is
    // turned back on after the threads are done.
    SystemLogModel::setForwardsToSyslog(false);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                NSLog(QStringLiteral("quilvaron: thread %d line %d"), t, i);
        });
    // The lines are read only after every writer has finished.
    for (auto& thread : threads)
        thread.join();
    SystemLogModel::setForwardsToSyslog(true);
    // 4 threads with 50 lines each; a smaller number would mean that simultaneous writes lost
    // some.
    EXPECT_EQ(SystemLogModel::lines().size(), 200);
    EXPECT_TRUE(SystemLogModel::lines().contains("quilvaron: thread 3 line 49"));
}

} // namespace
