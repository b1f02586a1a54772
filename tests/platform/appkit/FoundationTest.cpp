#include "AppKitFixture.h"

#include <QTest>
#include <QThread>

#include <thread>

namespace quilvaron::appkit::test {
namespace {

const NSNotificationName kPing = QStringLiteral("Ping");
const NSNotificationName kPong = QStringLiteral("Pong");

using Foundation = AppKitTest;

TEST_F(Foundation, ASelectorIsPerformedOnlyOnObjectsOfItsClass)
{
    auto recorder = std::make_shared<Recorder>();
    auto other = std::make_shared<NSObject>();
    const SEL act(&Recorder::act);
    EXPECT_TRUE(recorder->respondsToSelector(act));
    EXPECT_FALSE(other->respondsToSelector(act));
    EXPECT_TRUE(act.performOn(recorder.get(), other));
    EXPECT_FALSE(act.performOn(other.get(), other));
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->lastSender, other);
    EXPECT_EQ(act, SEL(&Recorder::act));
    EXPECT_FALSE(act == SEL(&Recorder::noted));
    EXPECT_FALSE(SEL());
}

TEST_F(Foundation, ObserversHearTheNamesAndObjectsTheyAskedFor)
{
    auto center = NSNotificationCenter::defaultCenter();
    auto anyObject = std::make_shared<Recorder>();
    auto oneObject = std::make_shared<Recorder>();
    auto sender = std::make_shared<NSObject>();
    center->addObserver(anyObject, SEL(&Recorder::noted), kPing, nullptr);
    center->addObserver(oneObject, SEL(&Recorder::noted), kPing, sender);
    center->postNotificationName(kPing, std::make_shared<NSObject>());
    center->postNotificationName(kPing, sender);
    center->postNotificationName(kPong, sender);
    EXPECT_EQ(anyObject->calls, 2);
    EXPECT_EQ(oneObject->calls, 1);
    EXPECT_EQ(oneObject->lastObject, sender);
    center->removeObserver(anyObject);
    center->postNotificationName(kPing, sender);
    EXPECT_EQ(anyObject->calls, 2);
    EXPECT_EQ(oneObject->calls, 2);
}

TEST_F(Foundation, AnObserverThatIsGoneIsNeverCalledAndDropsOut)
{
    auto center = NSNotificationCenter::defaultCenter();
    auto observer = std::make_shared<Recorder>();
    center->addObserver(observer, SEL(&Recorder::noted), kPing, nullptr);
    EXPECT_EQ(center->observerCount(), 1);
    observer.reset();
    center->postNotificationName(kPing, nullptr);
    EXPECT_EQ(center->observerCount(), 0);
}

TEST_F(Foundation, ABlockObserverOnTheMainQueueRunsOnTheGuiThreadAndCanRemoveItself)
{
    auto center = NSNotificationCenter::defaultCenter();
    QThread* ranOn = nullptr;
    int runs = 0;
    id token;
    token = center->addObserverForName(kPing, nullptr, NSOperationQueue::mainQueue(), [&](const auto&) {
        ++runs;
        ranOn = QThread::currentThread();
        center->removeObserver(token);
    });
    std::thread poster([&] { center->postNotificationName(kPing, nullptr); });
    // The poster waits for the block, which needs the GUI thread's event loop.
    while (runs == 0)
        QTest::qWait(5);
    poster.join();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    center->postNotificationName(kPing, nullptr);
    EXPECT_EQ(runs, 1);
}

TEST_F(Foundation, TwoBlockObserversOfOneNameBothRun)
{
    auto center = NSNotificationCenter::defaultCenter();
    int runs = 0;
    auto a = center->addObserverForName(kPing, nullptr, NSOperationQueue::mainQueue(), [&](const auto&) { ++runs; });
    auto b = center->addObserverForName(kPing, nullptr, NSOperationQueue::mainQueue(), [&](const auto&) { ++runs; });
    center->postNotificationName(kPing, nullptr);
    EXPECT_EQ(runs, 2);
}

TEST_F(Foundation, ARepeatingTimerFiresUntilInvalidatedAndHoldsItsTargetMeanwhile)
{
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = recorder;
    auto timer = NSTimer::timerWithTimeInterval(0.02, recorder, SEL(&Recorder::fired), nullptr, true);
    NSRunLoop::mainRunLoop()->addTimer(timer, NSRunLoopCommonModes);
    recorder.reset();
    QTest::qWait(150);
    ASSERT_FALSE(watch.expired());
    EXPECT_GE(watch.lock()->calls, 3);
    EXPECT_EQ(watch.lock()->lastSender, timer);
    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    EXPECT_TRUE(watch.expired());
}

TEST_F(Foundation, AOneShotTimerFiresOnceAndInvalidatesItself)
{
    int fired = 0;
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.01, false, [&](const auto&) { ++fired; });
    QTest::qWait(80);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer->isValid());
    EXPECT_FALSE(NSRunLoop::mainRunLoop()->holdsSource(timer.get()));
}

TEST_F(Foundation, ATimerOfTheDefaultModeWaitsOutMenuTracking)
{
    int defaultFired = 0, commonFired = 0;
    auto a = NSTimer::timerWithTimeInterval(0.01, true, [&](const auto&) { ++defaultFired; });
    auto b = NSTimer::timerWithTimeInterval(0.01, true, [&](const auto&) { ++commonFired; });
    NSRunLoop::mainRunLoop()->addTimer(a, NSDefaultRunLoopMode);
    NSRunLoop::mainRunLoop()->addTimer(b, NSRunLoopCommonModes);
    {
        NSRunLoop::ModeScope tracking(NSEventTrackingRunLoopMode);
        QTest::qWait(80);
    }
    EXPECT_EQ(defaultFired, 0);
    EXPECT_GT(commonFired, 2);
    QTest::qWait(60);
    EXPECT_GT(defaultFired, 0);
}

TEST_F(Foundation, TheModelResetInvalidatesTimers)
{
    auto timer = NSTimer::scheduledTimerWithTimeInterval(0.01, true, [](const auto&) {});
    AppKitModel::reset();
    EXPECT_FALSE(timer->isValid());
}

TEST_F(Foundation, BlocksForTheMainQueueRunOnTheGuiThreadInOrder)
{
    QStringList order;
    QThread* ranOn = nullptr;
    std::thread worker([&] {
        dispatch_async(dispatch_get_main_queue(), [&] { order << "first"; });
        dispatch_async(dispatch_get_main_queue(), [&] {
            order << "second";
            ranOn = QThread::currentThread();
        });
    });
    worker.join();
    EXPECT_TRUE(order.isEmpty());
    QTest::qWait(20);
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST_F(Foundation, ErrorsDescribeThemselves)
{
    auto error = NSError::errorWithDomain(NSCocoaErrorDomain, 4, QStringLiteral("The file is gone."));
    EXPECT_EQ(error->localizedDescription(), "The file is gone.");
    EXPECT_EQ(error->description(), "Error Domain=NSCocoaErrorDomain Code=4 \"The file is gone.\"");
    EXPECT_TRUE(NSError::errorWithDomain(NSPOSIXErrorDomain, 1, {})->localizedDescription().contains("error 1"));
}

TEST_F(Foundation, AttributedStringsKeepTheirRuns)
{
    auto text = std::make_shared<NSMutableAttributedString>(QStringLiteral("Output"));
    auto grey = NSColor::secondaryLabelColor();
    text->appendAttributedString(std::make_shared<NSAttributedString>(
        QStringLiteral("   usb"), NSAttributes{{NSForegroundColorAttributeName, grey}}));
    EXPECT_EQ(text->string(), "Output   usb");
    NSRange range;
    EXPECT_TRUE(text->attributesAtIndex(2, &range).empty());
    EXPECT_EQ(range, NSMakeRange(0, 6));
    const NSAttributes tail = text->attributesAtIndex(7, &range);
    EXPECT_EQ(range, NSMakeRange(6, 6));
    EXPECT_EQ(tail.at(NSForegroundColorAttributeName), grey);
    EXPECT_EQ(NSColor::secondaryLabelColor(), grey);
}

} // namespace
} // namespace quilvaron::appkit::test
