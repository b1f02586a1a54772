// The privacy pane for audio capture, and the re-probe when the user comes
// back to the application.
#include "AudioCapturePermission.h"
#include "AudioController.h"
#include "CaptureFixture.h"

#include "appkit/ApplicationModel.h"
#include "foundation/NSNotificationCenter.h"
#include "appkit/WorkspaceModel.h"

#include <QUrl>

using namespace quilvaron;
using quilvaron::appkit::ApplicationModel;
using quilvaron::appkit::WorkspaceModel;
using quilvaron::test::CaptureTest;
using quilvaron::test::LogCapture;

namespace {

// Differs from kPane only by the anchor after the question mark, so the tests can tell which of
// the two addresses was tried.
const QString kAnchoredPane =
    QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_AudioCapture");
const QString kPane = QStringLiteral("x-apple.systempreferences:com.apple.preference.security");

QStringList openedURLs()
{
    QStringList urls;
    for (const QUrl& url : WorkspaceModel::openedURLs())
        urls << url.toString();
    return urls;
}

void countCall(void* counter)
{
    ++*static_cast<int*>(counter);
}

// Leaves the active state first, so that each call ends in a change from inactive to active, even
// when the application was active already.
void activate()
{
    ApplicationModel::setActive(false);
    ApplicationModel::setActive(true);
}

using PermissionPaneTest = CaptureTest;

TEST_F(PermissionPaneTest, TheAudioCaptureListOfThePrivacyPaneIsOpened)
{
    AudioCapturePermission::openSystemSettings();
    EXPECT_EQ(openedURLs(), QStringList{kAnchoredPane});
}

TEST_F(PermissionPaneTest, WithoutTheAnchorThePaneItselfIsOpened)
{
    WorkspaceModel::refuseURL(kAnchoredPane);
    AudioCapturePermission::openSystemSettings();
    // A refused address is recorded too, so the list shows attempts in order: the anchored one
    // first, then the plain one.
    EXPECT_EQ(openedURLs(), (QStringList{kAnchoredPane, kPane}));

    // When nothing can be opened, nothing more happens.
    WorkspaceModel::setRefusesAllURLs(true);
    AudioCapturePermission::openSystemSettings();
    // Two attempts from the first call and two from this one: with both addresses refused, the
    // call ends after the second.
    EXPECT_EQ(openedURLs().size(), 4);
}

TEST_F(PermissionPaneTest, TheActivationCallbackRunsOnceAtTheNextActivation)
{
    int calls = 0;
    AudioCapturePermission::notifyOnNextActivation(countCall, &calls);
    EXPECT_EQ(calls, 0);
    activate();
    EXPECT_EQ(calls, 1);
    activate();
    EXPECT_EQ(calls, 1);
    // The registration has to remove itself after it ran; an observer left behind would also show
    // up in later activations.
    EXPECT_EQ(foundation::NSNotificationCenter::defaultCenter()->observerCount(), 0);
}

TEST_F(PermissionPaneTest, EveryCallRegistersACallbackOfItsOwn)
{
    int calls = 0;
    AudioCapturePermission::notifyOnNextActivation(countCall, &calls);
    AudioCapturePermission::notifyOnNextActivation(countCall, &calls);
    // A null callback must survive the activation without being called, so only the two real
    // registrations count.
    AudioCapturePermission::notifyOnNextActivation(nullptr, &calls);
    activate();
    EXPECT_EQ(calls, 2);
}

TEST_F(PermissionPaneTest, TwoRequestsBeforeTheUserReturnsRetryTwice)
{
    addOutput(QStringLiteral("SpeakersUID"), QStringLiteral("Speakers"));
    AudioController controller;
    ASSERT_TRUE(controller.start());
    LogCapture log;
    controller.requestPermission();
    controller.requestPermission();
    // Each request opens the pane at once, but the retry itself waits for the activation.
    EXPECT_EQ(openedURLs(), (QStringList{kAnchoredPane, kAnchoredPane}));
    EXPECT_EQ(controller.retryCount(), 0);

    activate();
    // One activation runs both pending callbacks, taking the count from 0 to 2. The second retry
    // already moves on to the next stage, which is why the log shows two different messages.
    EXPECT_EQ(controller.retryCount(), 2);
    EXPECT_EQ(controller.permissionState(), PermissionState::Probing);
    EXPECT_EQ(log.texts(QtInfoMsg),
              (QStringList{"quilvaron: re-probing after a possible grant (rebuilding the aggregate)",
                           "quilvaron: still silent; recreating the tap"}));
}

TEST_F(PermissionPaneTest, AControllerThatIsGoneIsNotCalledBack)
{
    {
        AudioController controller;
        controller.requestPermission();
    }
    // Capturing starts only after the controller is destroyed, so a message here could come only
    // from the activation.
    LogCapture log;
    activate();
    EXPECT_TRUE(log.texts(QtInfoMsg).isEmpty()) << "a retry would have logged";
}

} // namespace
