/*
 * Checks when property listener blocks are called, on which thread, and how registrations end. A
 * ListenerProbe registers its block on the main dispatch queue; a change in the HardwareModel
 * queues a call, and draining the queue on the GUI thread runs the block, which updates the
 * probe's counts. Tests therefore register first, change the model next, drain and only then read
 * the counts. Work queued while the devices are being set up has to be drained before
 * registration, so that it cannot be mistaken for the change under test.
 */
#include "ModelFixture.h"

#include "Eventually.h"

#include <QCoreApplication>
#include <QThread>

#include <functional>
#include <memory>

namespace quilvaron::coreaudio::test {
namespace {

// Counts the calls of its block; the block runs on the GUI thread, where the
// test reads the counts.
struct ListenerProbe {
    int calls = 0;
    bool everyCallOnGuiThread = true;
    std::vector<AudioObjectPropertyAddress> addresses;
    // The block captures the probe's address, so a probe must stay in place and outlive any call
    // that can still reach it. It is created once per probe, which lets listen and stopListening
    // pass the same block.
    AudioObjectPropertyListenerBlock block{[this](UInt32 count, const AudioObjectPropertyAddress* list) {
        ++calls;
        // Once a call has come from another thread the flag stays false, whatever later calls do.
        everyCallOnGuiThread = everyCallOnGuiThread && QThread::currentThread() == qApp->thread();
        // One call may carry several addresses, so they are all kept, and the number of calls is
        // counted separately from the number of addresses.
        addresses.insert(addresses.end(), list, list + count);
    }};

    OSStatus listen(AudioObjectID object, AudioObjectPropertySelector selector)
    {
        const AudioObjectPropertyAddress address = globalAddress(selector);
        return AudioObjectAddPropertyListenerBlock(object, &address, mainDispatchQueue(), block);
    }
    // Removal has to name the same object, address, queue and block as listen did, otherwise no
    // registration matches.
    OSStatus stopListening(AudioObjectID object, AudioObjectPropertySelector selector)
    {
        const AudioObjectPropertyAddress address = globalAddress(selector);
        return AudioObjectRemovePropertyListenerBlock(object, &address, mainDispatchQueue(), block);
    }
};

// Runs the main-queue work queued so far: it travels as a posted event.
void drainMainQueue()
{
    // sendPostedEvents delivers the events already posted to objects of the calling thread and
    // returns without waiting for new ones. It therefore belongs on the GUI thread, after the
    // change has been made.
    QCoreApplication::sendPostedEvents();
}

class PropertyListenerTest : public CoreAudioModelTest {
protected:
    struct World {
        AudioObjectID speakers = 0;
        AudioObjectID headphones = 0;
        AudioObjectID microphone = 0;
        AudioObjectID player = 0;
        AudioObjectID tap = 0;
        AudioObjectID aggregate = 0;
    };

    // Builds the setting for the change tests. Speakers is the default output at 48000 and also
    // the aggregate's sub-device, while Headphones runs at 44100, so a move of the default output
    // changes the rate the global tap reports. The tap has to exist before the aggregate, which is
    // given its id.
    World build()
    {
        World w;
        w.speakers = addOutput(QStringLiteral("Speakers"), true, 48000);
        w.headphones = addOutput(QStringLiteral("Headphones"), false, 44100);
        w.microphone = addMicrophone(QStringLiteral("Mic"), Signal());
        w.player = addPlayer(700, Signal::sine(440, 0.5));
        w.tap = makeTap(globalTap());
        w.aggregate = makeAggregate(QStringLiteral("agg"), {w.tap}, {QStringLiteral("Speakers")});
        // Delivers whatever the setup has queued, so that listeners added afterwards see only the
        // test's own change.
        drainMainQueue();
        return w;
    }
};

TEST_F(PropertyListenerTest, EachChangeFiresItsPropertyOnceWithThatAddress)
{
    // The object and the change are functions of the World because the ids exist only after build
    // has run, and every case gets a newly built one.
    struct Case {
        const char* name;
        std::function<AudioObjectID(const World&)> object;
        AudioObjectPropertySelector selector;
        std::function<void(const World&)> change;
    };
    auto system = [](const World&) { return kSystemObject; };
    // Several cases listen to one object and change another. Setting Speakers from 48000 to 44100
    // must reach a listener on the aggregate's rate, and setting it to 96000 must reach one on the
    // tap's format. Removing Speakers must reach a listener on the aggregate's alive flag.
    const Case cases[] = {
        {"a device is added", system, kPropertyDeviceList, [this](const World&) { addOutput("USB", false); }},
        {"a device is removed", system, kPropertyDeviceList,
         [](const World& w) { model().removeDevice(w.headphones); }},
        {"the default output changes", system, kPropertyDefaultOutputDevice,
         [](const World& w) { model().setDefaultOutputDevice(w.headphones); }},
        {"the default input goes away", system, kPropertyDefaultInputDevice,
         [](const World&) { model().setDefaultInputDevice(kUnknownObject); }},
        {"a process starts", system, kPropertyProcessList,
         [this](const World&) { addPlayer(701, Signal()); }},
        {"a process ends", system, kPropertyProcessList, [](const World& w) { model().removeProcess(w.player); }},
        {"a tap is destroyed", system, kPropertyTapList,
         [](const World& w) { AudioHardwareDestroyProcessTap(w.tap); }},
        {"a device's rate changes", [](const World& w) { return w.speakers; }, kPropertyNominalSampleRate,
         [](const World& w) { model().setNominalSampleRate(w.speakers, 96000); }},
        {"a device dies", [](const World& w) { return w.headphones; }, kPropertyDeviceIsAlive,
         [](const World& w) { model().setDeviceAlive(w.headphones, false); }},
        {"a device's buffer size is written", [](const World& w) { return w.speakers; }, kPropertyBufferFrameSize,
         [](const World& w) {
             // This change goes through the public property write instead of the model's own
             // setters, so a client's write has to notify listeners too.
             const UInt32 frames = 4096;
             const AudioObjectPropertyAddress address = globalAddress(kPropertyBufferFrameSize);
             AudioObjectSetPropertyData(w.speakers, &address, sizeof frames, &frames);
         }},
        {"a process stops running output", [](const World& w) { return w.player; },
         kPropertyProcessIsRunningOutput, [](const World& w) { model().setProcessRunningOutput(w.player, false); }},
        {"the tapped output changes rate", [](const World& w) { return w.tap; }, kPropertyTapFormat,
         [](const World& w) { model().setNominalSampleRate(w.speakers, 96000); }},
        {"the default output moves to a device of another rate", [](const World& w) { return w.tap; },
         kPropertyTapFormat, [](const World& w) { model().setDefaultOutputDevice(w.headphones); }},
        {"an aggregate's main sub-device changes rate", [](const World& w) { return w.aggregate; },
         kPropertyNominalSampleRate, [](const World& w) { model().setNominalSampleRate(w.speakers, 44100); }},
        {"an aggregate's sub-device is unplugged", [](const World& w) { return w.aggregate; },
         kPropertyDeviceIsAlive, [](const World& w) { model().removeDevice(w.speakers); }},
        {"an aggregate dies", [](const World& w) { return w.aggregate; }, kPropertyDeviceIsAlive,
         [](const World& w) { model().setDeviceAlive(w.aggregate, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous case's devices and listeners. The probes of that case are already
        // destroyed, so a block still registered would write through a dangling pointer.
        model().reset();
        const World world = build();
        const AudioObjectID object = c.object(world);
        // The bystander listens to the name of the same object and must stay silent, which shows
        // that calls are chosen by property and not just by object.
        ListenerProbe probe, bystander;
        ASSERT_EQ(probe.listen(object, c.selector), kNoError);
        ASSERT_EQ(bystander.listen(object, kPropertyName), kNoError);

        c.change(world);
        drainMainQueue();

        // Exactly one call with exactly one address: a change reported twice, or merged with the
        // address of another property, fails here.
        EXPECT_EQ(probe.calls, 1);
        EXPECT_TRUE(probe.everyCallOnGuiThread);
        ASSERT_EQ(probe.addresses.size(), 1u);
        EXPECT_EQ(probe.addresses[0], globalAddress(c.selector));
        EXPECT_EQ(bystander.calls, 0);
    }
}

TEST_F(PropertyListenerTest, ChangesThatLeaveTheValueAloneFireNothing)
{
    const World w = build();
    ListenerProbe output, rate, format, running;
    ASSERT_EQ(output.listen(kSystemObject, kPropertyDefaultOutputDevice), kNoError);
    ASSERT_EQ(rate.listen(w.speakers, kPropertyNominalSampleRate), kNoError);
    ASSERT_EQ(format.listen(w.tap, kPropertyTapFormat), kNoError);
    ASSERT_EQ(running.listen(w.player, kPropertyProcessIsRunningOutput), kNoError);

    // These calls set values that build has already put in place: Speakers is the default output
    // at 48000 and the player is running output.
    model().setDefaultOutputDevice(w.speakers);
    model().setNominalSampleRate(w.speakers, 48000);
    // Headphones really goes from 44100 to 32000, but the global tap hears the default output,
    // Speakers, so its format stays the same.
    model().setNominalSampleRate(w.headphones, 32000); // not the tapped device
    model().setProcessRunningOutput(w.player, true);
    drainMainQueue();

    // Counts cannot be negative, so a sum of zero means that none of the four probes was called.
    EXPECT_EQ(output.calls + rate.calls + format.calls + running.calls, 0);
}

TEST_F(PropertyListenerTest, BlockRunsOnTheGuiThreadWhenTheChangeComesFromAnotherThread)
{
    ListenerProbe probe;
    ASSERT_EQ(probe.listen(kSystemObject, kPropertyDeviceList), kNoError);
    // The join ensures that the change is complete before the test goes on. The block must still
    // run on the GUI thread, so the count is touched by that thread alone and needs no lock.
    std::thread([this] { addOutput(QStringLiteral("Hot-plugged"), false); }).join();

    ASSERT_EVENTUALLY_EQ(probe.calls, 1, 5000);
    EXPECT_TRUE(probe.everyCallOnGuiThread);
}

TEST_F(PropertyListenerTest, BlockRunsAfterTheChangingCallReturnsNotInsideIt)
{
    ListenerProbe probe;
    ASSERT_EQ(probe.listen(kSystemObject, kPropertyProcessList), kNoError);
    addPlayer(800, Signal());
    // Still zero before the drain: the change only queues the call. Code that changes a property
    // can thus finish its own work before a listener sees the result.
    EXPECT_EQ(probe.calls, 0);
    drainMainQueue();
    EXPECT_EQ(probe.calls, 1);
}

TEST_F(PropertyListenerTest, RemovalTakesTheBlockThatWasAddedAndEndsItsCalls)
{
    ListenerProbe probe;
    ASSERT_EQ(probe.listen(kSystemObject, kPropertyDeviceList), kNoError);
    const AudioObjectPropertyAddress address = globalAddress(kPropertyDeviceList);

    // Same body, another block: not the registration.
    const AudioObjectPropertyListenerBlock lookalike{[](UInt32, const AudioObjectPropertyAddress*) {}};
    EXPECT_NE(AudioObjectRemovePropertyListenerBlock(kSystemObject, &address, mainDispatchQueue(), lookalike),
              kNoError);
    // The scope belongs to the registration's address, so the right block with the output scope
    // removes nothing.
    const AudioObjectPropertyAddress otherScope{kPropertyDeviceList, kScopeOutput, kElementMain};
    EXPECT_NE(AudioObjectRemovePropertyListenerBlock(kSystemObject, &otherScope, mainDispatchQueue(), probe.block),
              kNoError);
    // Both failed removals must leave the one real registration in place.
    EXPECT_EQ(model().propertyListenerCount(), 1);

    const AudioObjectPropertyListenerBlock retained = probe.block; // a copy is the same block
    EXPECT_EQ(AudioObjectRemovePropertyListenerBlock(kSystemObject, &address, mainDispatchQueue(), retained),
              kNoError);
    EXPECT_EQ(model().propertyListenerCount(), 0);
    // The registration is gone already, so removing it a second time fails.
    EXPECT_NE(probe.stopListening(kSystemObject, kPropertyDeviceList), kNoError);

    addOutput(QStringLiteral("Speakers"));
    drainMainQueue();
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(PropertyListenerTest, RemovalCancelsCallsAlreadyQueued)
{
    ListenerProbe probe;
    ASSERT_EQ(probe.listen(kSystemObject, kPropertyDeviceList), kNoError);
    // The call is queued by now but not delivered. Removing the listener before the drain must
    // cancel it, so that an owner can give up its state right after a successful removal.
    addOutput(QStringLiteral("Speakers"));
    ASSERT_EQ(probe.stopListening(kSystemObject, kPropertyDeviceList), kNoError);
    drainMainQueue();
    EXPECT_EQ(probe.calls, 0);
}

TEST_F(PropertyListenerTest, BadRegistrationsFail)
{
    ListenerProbe probe;
    const AudioObjectPropertyAddress address = globalAddress(kPropertyDeviceList);
    // No object has the id 4242, so registration fails with the bad-object status. The calls below
    // use a valid object and spoil one argument each: the queue, the block or the address.
    EXPECT_EQ(probe.listen(4242, kPropertyNominalSampleRate), kErrorBadObject);
    EXPECT_NE(AudioObjectAddPropertyListenerBlock(kSystemObject, &address, nullptr, probe.block), kNoError);
    EXPECT_NE(AudioObjectAddPropertyListenerBlock(kSystemObject, &address, mainDispatchQueue(), {}), kNoError);
    EXPECT_NE(AudioObjectAddPropertyListenerBlock(kSystemObject, nullptr, mainDispatchQueue(), probe.block),
              kNoError);

    // Without a count the fault hits a single registration: the next attempt fails and the one
    // after it succeeds.
    model().failNext(HardwareOperation::AddPropertyListener);
    EXPECT_NE(probe.listen(kSystemObject, kPropertyDeviceList), kNoError);
    // Zero here also shows that none of the bad registrations above left an entry behind.
    EXPECT_EQ(model().propertyListenerCount(), 0);
    EXPECT_EQ(probe.listen(kSystemObject, kPropertyDeviceList), kNoError);
    EXPECT_EQ(model().propertyListenerCount(), 1);
}

TEST_F(PropertyListenerTest, ResetDropsListenersAndTheirQueuedCalls)
{
    ListenerProbe probe;
    ASSERT_EQ(probe.listen(kSystemObject, kPropertyDeviceList), kNoError);
    addOutput(QStringLiteral("Speakers"));
    // The reset comes between the queued call and its delivery, so it has to discard pending calls
    // as well as registrations.
    model().reset();
    EXPECT_EQ(model().propertyListenerCount(), 0);
    drainMainQueue();
    EXPECT_EQ(probe.calls, 0);
}

} // namespace
} // namespace quilvaron::coreaudio::test
