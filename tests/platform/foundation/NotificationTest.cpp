/*
 * Tries out selectors, the notification center and the main dispatch queue. Selector tests call
 * performOn directly, while notification tests register Recorders or blocks on the default center,
 * post, and then read call counts and observerCount(). A post delivers before it returns, so its
 * effects are checked on the next line. Blocks sent to the main queue wait for the event loop and
 * have to be awaited.
 */
#include "FoundationFixture.h"

#include "Eventually.h"
#include "foundation/Dispatch.h"
#include "foundation/NSOperationQueue.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <thread>

namespace quilvaron::foundation::test {
namespace {

const NSNotificationName kPing = QStringLiteral("Ping");
const NSNotificationName kPong = QStringLiteral("Pong");

using Notification = FoundationTest;
using Selector = FoundationTest;
using MainQueue = FoundationTest;

// performOn checks the target before calling and returns whether the method ran. The plain
// NSObject and the null target are both refused, so calls stays at 1.
TEST_F(Selector, IsPerformedOnlyOnObjectsOfItsClass)
{
    auto recorder = std::make_shared<Recorder>();
    auto other = std::make_shared<NSObject>();
    const SEL act(&Recorder::act);
    EXPECT_TRUE(recorder->respondsToSelector(act));
    EXPECT_FALSE(other->respondsToSelector(act));
    // An empty selector names no method, so not even a Recorder responds to it.
    EXPECT_FALSE(SEL().isRespondedToBy(recorder.get()));
    EXPECT_TRUE(act.performOn(recorder.get(), other));
    EXPECT_FALSE(act.performOn(other.get(), other));
    EXPECT_FALSE(act.performOn(nullptr, other));
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(recorder->lastSender, other);
}

TEST_F(Selector, NamesAreEqualForTheSameMethodOnly)
{
    EXPECT_EQ(SEL(&Recorder::act), SEL(&Recorder::act));
    EXPECT_FALSE(SEL(&Recorder::act) == SEL(&Recorder::noted));
    EXPECT_FALSE(SEL(&Recorder::act) == SEL());
    EXPECT_EQ(SEL(), SEL());
    EXPECT_FALSE(SEL());
}

// fired() wants an NSTimer, but the sender here is a plain NSObject. The call still happens and
// performOn still returns true, so a method with a typed sender has to cope with null.
TEST_F(Selector, ASenderOfAnotherClassArrivesAsNull)
{
    auto recorder = std::make_shared<Recorder>();
    EXPECT_TRUE(SEL(&Recorder::fired).performOn(recorder.get(), std::make_shared<NSObject>()));
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_FALSE(recorder->lastSender);
}

TEST_F(Notification, ObserversHearTheNamesAndObjectsTheyAskedFor)
{
    auto center = NSNotificationCenter::defaultCenter();
    auto anyObject = std::make_shared<Recorder>();
    auto oneObject = std::make_shared<Recorder>();
    auto anyName = std::make_shared<Recorder>();
    auto sender = std::make_shared<NSObject>();
    center->addObserver(anyObject, SEL(&Recorder::noted), kPing, nullptr);
    center->addObserver(oneObject, SEL(&Recorder::noted), kPing, sender);
    // A null name matches any name, just as a null object matches any object.
    center->addObserver(anyName, SEL(&Recorder::noted), QString(), sender);
    // The first post reaches only anyObject, the second all three, and the third only anyName,
    // which gives 2, 1 and 2 calls.
    center->postNotificationName(kPing, std::make_shared<NSObject>());
    center->postNotificationName(kPing, sender);
    center->postNotificationName(kPong, sender);
    EXPECT_EQ(anyObject->calls, 2);
    EXPECT_EQ(oneObject->calls, 1);
    EXPECT_EQ(oneObject->lastObject, sender);
    EXPECT_EQ(anyName->calls, 2);
    center->removeObserver(anyObject);
    center->postNotificationName(kPing, sender);
    EXPECT_EQ(anyObject->calls, 2);
    EXPECT_EQ(oneObject->calls, 2);
}

// The center does not keep its observers alive. Once the last owner lets go, the count drops to 0
// even before the next post.
TEST_F(Notification, AnObserverThatIsGoneIsNeverCalledAndDropsOut)
{
    auto center = NSNotificationCenter::defaultCenter();
    auto observer = std::make_shared<Recorder>();
    center->addObserver(observer, SEL(&Recorder::noted), kPing, nullptr);
    EXPECT_EQ(center->observerCount(), 1);
    observer.reset();
    EXPECT_EQ(center->observerCount(), 0);
    center->postNotificationName(kPing, nullptr);
    EXPECT_EQ(center->observerCount(), 0);
}

TEST_F(Notification, BlockObserversRunAtOnceWithOrWithoutAQueueAndOneCanRemoveItself)
{
    auto center = NSNotificationCenter::defaultCenter();
    int queued = 0, plain = 0, once = 0;
    // Naming the main queue does not delay the block: queued is already 1 when the post returns.
    auto a = center->addObserverForName(kPing, nullptr, NSOperationQueue::mainQueue(), [&](const auto&) { ++queued; });
    auto b = center->addObserverForName(kPing, nullptr, nullptr, [&](const auto&) { ++plain; });
    // Declared first and captured by reference, because the token exists only after registration
    // returns. The block reads it later, during the post.
    id token;
    token = center->addObserverForName(kPing, nullptr, nullptr, [&](const auto&) {
        ++once;
        center->removeObserver(token);
    });
    center->postNotificationName(kPing, nullptr);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(center->observerCount(), 2);
    center->removeObserver(a);
    center->postNotificationName(kPing, nullptr);
    center->postNotificationName(kPong, nullptr);
    EXPECT_EQ(queued, 1);
    EXPECT_EQ(plain, 2);
    EXPECT_EQ(once, 1);
}

// The removing block has to be registered before the Recorder so that it runs first. Removal
// counts at once, even within the post under way, and the block itself is the one observer left.
TEST_F(Notification, AnObserverRemovedByAnEarlierOneInTheSamePostIsNotCalled)
{
    auto center = NSNotificationCenter::defaultCenter();
    auto later = std::make_shared<Recorder>();
    auto first = center->addObserverForName(kPing, nullptr, nullptr, [&](const auto&) { center->removeObserver(later); });
    center->addObserver(later, SEL(&Recorder::noted), kPing, nullptr);
    center->postNotificationName(kPing, nullptr);
    EXPECT_EQ(later->calls, 0);
    EXPECT_EQ(center->observerCount(), 1);
}

// The observer is still owned here, so the count of 0 comes from the reset and not from an expired
// observer.
TEST_F(Notification, TheResetRemovesEveryObserver)
{
    auto observer = std::make_shared<Recorder>();
    NSNotificationCenter::defaultCenter()->addObserver(observer, SEL(&Recorder::noted), kPing, nullptr);
    FoundationModel::reset();
    NSNotificationCenter::defaultCenter()->postNotificationName(kPing, nullptr);
    EXPECT_EQ(observer->calls, 0);
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 0);
}

TEST_F(MainQueue, BlocksRunOnTheGuiThreadInOrderAtALaterTurnOfTheEventLoop)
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
    // After join both blocks are queued, but this thread has not turned its event loop, so order
    // is still empty. The worker never touches order itself; only the blocks do, on the GUI
    // thread.
    worker.join();
    EXPECT_TRUE(order.isEmpty());
    ASSERT_EVENTUALLY_EQ(order.size(), 2, 10000);
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

} // namespace
} // namespace quilvaron::foundation::test
