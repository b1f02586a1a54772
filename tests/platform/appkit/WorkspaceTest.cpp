/*
 * Checks the workspace, process, application and bundle classes against state that the tests set
 * up in WorkspaceModel and ApplicationModel. A test typically prepares the model, makes the AppKit
 * call, then checks the answer and often the model's record of the call, such as lookups, opened
 * URLs or activation requests. Notifications are counted by a recorder or a block that is
 * subscribed before the change. Opening an application finishes on another thread, so those tests
 * poll an atomic flag before they read the results.
 */
#include "AppKitFixture.h"
#include "Eventually.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include <thread>

#include <unistd.h>

namespace quilvaron::appkit::test {
namespace {

using WorkspaceTest = AppKitTest;
using ApplicationTest = AppKitTest;

// Serves both to refuse the URL and to compare the record. Refusal goes by the whole URL: the same
// address without the query part is still opened.
const QString kPrivacyPane =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture");

// The list keeps the order in which applications were added. An application given a null QImage
// has no icon object at all, rather than an empty one, and removal goes by process identifier.
TEST_F(WorkspaceTest, RunningApplicationsAreListedInOrderWithTheirDetails)
{
    WorkspaceModel::addRunningApplication({QStringLiteral("com.example.player"), QStringLiteral("Player"),
                                           solid(64, 64, Qt::green), 4242});
    WorkspaceModel::addRunningApplication({QStringLiteral("com.example.silent"), QStringLiteral("Silent"), QImage(), 77});
    const auto apps = NSWorkspace::sharedWorkspace()->runningApplications();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[0]->bundleIdentifier(), "com.example.player");
    EXPECT_EQ(apps[0]->localizedName(), "Player");
    EXPECT_EQ(apps[0]->processIdentifier(), 4242);
    ASSERT_TRUE(apps[0]->icon());
    EXPECT_EQ(apps[0]->icon()->size(), NSMakeSize(64, 64));
    EXPECT_FALSE(apps[1]->icon());
    WorkspaceModel::removeRunningApplication(4242);
    EXPECT_EQ(NSWorkspace::sharedWorkspace()->runningApplications().size(), 1u);
}

// The worker makes two lookups, one that finds the player and one for an identifier that was not
// added. Both count, so the counter is 2 even though only one succeeded.
TEST_F(WorkspaceTest, ApplicationsAreFoundByProcessIdentifierFromAnyThreadAndLookupsAreCounted)
{
    WorkspaceModel::addRunningApplication({QStringLiteral("com.example.player"), QStringLiteral("Player"), QImage(), 4242});
    QString found;
    bool missing = false;
    std::thread worker([&] {
        auto app = NSRunningApplication::runningApplicationWithProcessIdentifier(4242);
        found = app ? app->localizedName() : QString();
        missing = !NSRunningApplication::runningApplicationWithProcessIdentifier(1);
    });
    // The worker writes found and missing without a lock; joining it first puts those writes
    // before the reads below.
    worker.join();
    EXPECT_EQ(found, "Player");
    EXPECT_TRUE(missing);
    EXPECT_EQ(WorkspaceModel::processLookups(), 2);
}

// Until a display name is set, the last component of the path stands in for it, extension
// included. A trailing slash is dropped and the case kept, so "/Applications/Other.APP/" gives
// "Other.APP".
TEST_F(WorkspaceTest, InstalledApplicationsHaveALocationAndADisplayName)
{
    WorkspaceModel::addInstalledApplication(QStringLiteral("com.example.player"), QStringLiteral("/Applications/Player.app"));
    auto url = NSWorkspace::sharedWorkspace()->URLForApplicationWithBundleIdentifier(QStringLiteral("com.example.player"));
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->toQUrl().isLocalFile());
    EXPECT_EQ(url->path(), "/Applications/Player.app");
    EXPECT_FALSE(NSWorkspace::sharedWorkspace()->URLForApplicationWithBundleIdentifier(QStringLiteral("com.example.none")));
    auto files = NSFileManager::defaultManager();
    EXPECT_EQ(files->displayNameAtPath(url->path()), "Player.app");
    WorkspaceModel::setDisplayName(url->path(), QStringLiteral("Music Player"));
    EXPECT_EQ(files->displayNameAtPath(url->path()), "Music Player");
    EXPECT_EQ(files->displayNameAtPath(QStringLiteral("/Applications/Other.APP/")), "Other.APP");
    // The two lookups are the bundle identifier that was found and the one that was not; asking
    // for display names adds nothing.
    EXPECT_EQ(WorkspaceModel::applicationLocationLookups(), 2);
}

// A refused URL answers false but is still recorded, which is why two entries are expected after
// one refusal and one success, with the refused one in front.
TEST_F(WorkspaceTest, OpenedURLsAreRecordedAndRefusedOnesAnswerFalse)
{
    auto workspace = NSWorkspace::sharedWorkspace();
    WorkspaceModel::refuseURL(kPrivacyPane);
    EXPECT_FALSE(workspace->openURL(NSURL::URLWithString(kPrivacyPane)));
    EXPECT_TRUE(workspace->openURL(NSURL::URLWithString(QStringLiteral("x-apple.systempreferences:com.apple.preference.security"))));
    ASSERT_EQ(WorkspaceModel::openedURLs().size(), 2);
    EXPECT_EQ(WorkspaceModel::openedURLs().front().toString(), kPrivacyPane);
    // From here refusal no longer depends on the address, so even a URL that was never named to
    // refuseURL is turned down.
    WorkspaceModel::setRefusesAllURLs(true);
    EXPECT_FALSE(workspace->openURL(NSURL::URLWithString(QStringLiteral("https://example.com/"))));
    EXPECT_FALSE(workspace->openURL(nullptr));
}

TEST_F(WorkspaceTest, OpeningAnApplicationCompletesOnAThreadOfItsOwn)
{
    auto configuration = NSWorkspaceOpenConfiguration::configuration();
    configuration->setCreatesNewApplicationInstance(true);
    configuration->setActivates(true);
    std::atomic<bool> done{false};
    // Starts as true so that the later check for false can pass only if the completion handler ran
    // and stored its own answer.
    std::atomic<bool> onGuiThread{true};
    std::shared_ptr<NSError> error;
    std::shared_ptr<NSRunningApplication> app;
    // The handler captures locals of this test by reference, so the test has to stay in scope
    // until the handler has run; the wait on done sees to that.
    NSWorkspace::sharedWorkspace()->openApplicationAtURL(NSBundle::mainBundle()->bundleURL(), configuration,
                                                         [&](const auto& a, const auto& e) {
                                                             app = a;
                                                             error = e;
                                                             onGuiThread = QThread::currentThread()
                                                                 == QCoreApplication::instance()->thread();
                                                             // Stored last on purpose of order: once the polling
                                                             // thread sees done, the earlier writes to app and
                                                             // error, which are not atomic themselves, are
                                                             // visible to it too.
                                                             done = true;
                                                         });
    ASSERT_EVENTUALLY(done, 10000);
    EXPECT_FALSE(onGuiThread);
    EXPECT_FALSE(error);
    EXPECT_TRUE(app);
    ASSERT_EQ(WorkspaceModel::openedApplications().size(), 1);
    const OpenedApplication opened = WorkspaceModel::openedApplications().front();
    // The main bundle's URL is the path of the test executable here, so that is what the opening
    // must have recorded.
    EXPECT_EQ(opened.url, QUrl::fromLocalFile(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(opened.createsNewApplicationInstance);
    EXPECT_TRUE(opened.activates);
}

// Failure also arrives through the completion handler: the error carries the text given to the
// model and the application is null, the reverse of a successful opening.
TEST_F(WorkspaceTest, AFailedOpeningHandsBackTheError)
{
    WorkspaceModel::setApplicationOpeningFails(QStringLiteral("The application is damaged."));
    std::atomic<bool> done{false};
    std::shared_ptr<NSError> error;
    std::shared_ptr<NSRunningApplication> app;
    NSWorkspace::sharedWorkspace()->openApplicationAtURL(NSBundle::mainBundle()->bundleURL(),
                                                         NSWorkspaceOpenConfiguration::configuration(),
                                                         [&](const auto& a, const auto& e) {
                                                             app = a;
                                                             error = e;
                                                             done = true;
                                                         });
    ASSERT_EVENTUALLY(done, 10000);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "The application is damaged.");
    EXPECT_FALSE(app);
}

// One process info object is kept throughout, so its answers must follow the model rather than a
// value read when it was obtained.
TEST_F(ApplicationTest, LowPowerModeIsReadAfreshAndItsChangeIsPosted)
{
    auto recorder = std::make_shared<Recorder>();
    NSNotificationCenter::defaultCenter()->addObserver(recorder, SEL(&Recorder::noted),
                                                       NSProcessInfoPowerStateDidChangeNotification, nullptr);
    auto info = NSProcessInfo::processInfo();
    EXPECT_FALSE(info->isLowPowerModeEnabled());
    ApplicationModel::setLowPowerMode(true);
    EXPECT_TRUE(info->isLowPowerModeEnabled());
    // Setting the mode it already has is no change and posts nothing. The two notices are for off
    // to on and for on to off.
    ApplicationModel::setLowPowerMode(true);
    ApplicationModel::setLowPowerMode(false);
    EXPECT_FALSE(info->isLowPowerModeEnabled());
    EXPECT_EQ(recorder->calls, 2);
    EXPECT_EQ(info->processIdentifier(), int(::getpid()));
}

// Only the step from inactive to active posts. The second request finds the application active, so
// it adds to the two requests counted but not to the activations; after resigning, becoming active
// posts again.
TEST_F(ApplicationTest, ActivationPostsDidBecomeActiveOnceUntilTheApplicationResigns)
{
    int activations = 0;
    auto token = NSNotificationCenter::defaultCenter()->addObserverForName(
        NSApplicationDidBecomeActiveNotification, nullptr, NSOperationQueue::mainQueue(), [&](const auto&) { ++activations; });
    EXPECT_FALSE(NSApp()->isActive());
    NSApp()->activateIgnoringOtherApps(true);
    NSApp()->activateIgnoringOtherApps(true);
    EXPECT_TRUE(NSApp()->isActive());
    // Read straight after the calls with no turn of the event loop between, so the block must
    // already have run, although it was registered with the main queue.
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(ApplicationModel::activationRequests(), 2);
    ApplicationModel::setActive(false);
    ApplicationModel::setActive(true);
    EXPECT_EQ(activations, 2);
}

// The handler takes the place of ending the process: terminate returns, and the test goes on to
// check that the notice and the handler each came once.
TEST_F(ApplicationTest, TerminatePostsWillTerminateAndRunsTheHandler)
{
    auto recorder = std::make_shared<Recorder>();
    NSNotificationCenter::defaultCenter()->addObserver(recorder, SEL(&Recorder::noted),
                                                       NSApplicationWillTerminateNotification, nullptr);
    int ended = 0;
    ApplicationModel::setTerminateHandler([&] { ++ended; });
    NSApp()->terminate(nullptr);
    EXPECT_EQ(recorder->calls, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(ApplicationTest, TheMainBundleIsTheProgram)
{
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->bundleIdentifier(), "com.veltragonics.quilvaron");
    EXPECT_EQ(bundle->bundleURL()->path(), QCoreApplication::applicationFilePath());
    // The bundle fetched earlier is not fetched again, so it has to look up its location at each
    // call to give the new path.
    ApplicationModel::setMainBundle(QStringLiteral("com.example.other"), QUrl::fromLocalFile(QStringLiteral("/opt/other")));
    EXPECT_EQ(bundle->bundleURL()->path(), "/opt/other");
}

// A test body is not run from within an event handler, so there is nothing for currentEvent to
// return.
TEST_F(ApplicationTest, ThereIsNoCurrentEventOutsideEventHandling)
{
    EXPECT_FALSE(NSApp()->currentEvent());
}

} // namespace
} // namespace quilvaron::appkit::test
