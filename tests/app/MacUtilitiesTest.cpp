/*
 * Drives launch at login, relaunching, title hiding, low power mode and activation against
 * in-process models of the system, then reads back what those models recorded. The fixture resets
 * the models around a test, counts terminations through a handler and routes Qt messages into one
 * static list. Order matters in the failure tests: a model is told to fail first, the function
 * under test runs next, and the warning, log line or returned state is compared last.
 */
#include "MacUtilities.h"
#include "Eventually.h"

#include "appkit/AppKitModel.h"
#include "appkit/NSApplication.h"
#include "appkit/NSBundle.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "services/LoginItemModel.h"
#include "services/SystemLogModel.h"

#include <QCoreApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace quilvaron {
namespace {

using appkit::AppKitModel;
using appkit::ApplicationModel;
using appkit::WorkspaceModel;
using services::LoginItemModel;
using services::SystemLogModel;

// One list shared by the message handler and the tests; returned by reference, so clearing it here
// clears what the handler appends to.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

// Qt takes a plain function pointer as its handler, so this cannot capture the fixture and reaches
// the list through warnings(). Messages of other types are dropped while it is installed.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings() << message;
}

class MacUtilitiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppKitModel::reset();
        LoginItemModel::reset();
        SystemLogModel::clear();
        SystemLogModel::setForwardsToSyslog(false);
        // Counts instead of ending the test process. It is set after the model's reset and
        // captures this fixture, so it must not outlive the test.
        ApplicationModel::setTerminateHandler([this] { ++terminations; });
        warnings().clear();
        previous = qInstallMessageHandler(&collect);
    }
    void TearDown() override
    {
        // Put back first, so messages from the resets below go to the earlier handler again.
        qInstallMessageHandler(previous);
        SystemLogModel::setForwardsToSyslog(true);
        AppKitModel::reset();
        LoginItemModel::reset();
    }

    int terminations = 0;
    QtMessageHandler previous = nullptr;
};

TEST_F(MacUtilitiesTest, TheLoginItemCountsAsEnabledOnlyWhenTheSystemSaysEnabled)
{
    EXPECT_TRUE(launchAtLogin::supported());
    const struct {
        services::SMAppServiceStatus status;
        bool enabled;
    } cases[] = {
        {services::SMAppServiceStatusNotRegistered, false},
        {services::SMAppServiceStatusEnabled, true},
        {services::SMAppServiceStatusRequiresApproval, false},
        {services::SMAppServiceStatusNotFound, false},
    };
    // The status number in the failure text tells which row of the table failed.
    for (const auto& c : cases) {
        LoginItemModel::setStatus(c.status);
        EXPECT_EQ(launchAtLogin::isEnabled(), c.enabled) << int(c.status);
    }
}

TEST_F(MacUtilitiesTest, EnablingReturnsTheStateAfterwardsNotTheOneAskedFor)
{
    EXPECT_TRUE(launchAtLogin::setEnabled(true));
    EXPECT_TRUE(launchAtLogin::isEnabled());
    EXPECT_FALSE(launchAtLogin::setEnabled(false));

    // Registered, but the user still has to approve it in the system settings.
    LoginItemModel::setStatusAfterRegistering(services::SMAppServiceStatusRequiresApproval);
    EXPECT_FALSE(launchAtLogin::setEnabled(true));
    // The two setEnabled(true) calls; the switch-off between them is not counted as a
    // registration.
    EXPECT_EQ(LoginItemModel::registerCalls(), 2);
    // Waiting for the user's approval is not a failure, so it gives false without a warning.
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(MacUtilitiesTest, AFailedChangeIsAWarningWithTheSystemsReason)
{
    LoginItemModel::setStatus(services::SMAppServiceStatusEnabled);
    LoginItemModel::setUnregisterFailure(QStringLiteral("Operation not permitted"));
    EXPECT_TRUE(launchAtLogin::setEnabled(false)); // still enabled
    EXPECT_EQ(warnings(), QStringList{"quilvaron: could not unregister login item: Operation not permitted"});

    // The comparison below is with the whole list, so the first message has to go.
    warnings().clear();
    LoginItemModel::setStatus(services::SMAppServiceStatusNotRegistered);
    LoginItemModel::setRegisterFailure(QString()); // no error object comes back
    EXPECT_FALSE(launchAtLogin::setEnabled(true));
    EXPECT_EQ(warnings(), QStringList{"quilvaron: could not register login item: unknown error"});
}

TEST_F(MacUtilitiesTest, RelaunchingOpensANewInstanceAndThenEnds)
{
    relaunchApp();
    // The ending arrives through the event loop, hence a wait of up to ten seconds rather than a
    // direct check.
    ASSERT_EVENTUALLY_EQ(terminations, 1, 10000);
    ASSERT_EQ(WorkspaceModel::openedApplications().size(), 1);
    const auto opened = WorkspaceModel::openedApplications().front();
    EXPECT_EQ(opened.url, appkit::NSBundle::mainBundle()->bundleURL()->toQUrl());
    EXPECT_TRUE(opened.createsNewApplicationInstance);
    EXPECT_TRUE(opened.activates);
    EXPECT_TRUE(SystemLogModel::lines().isEmpty());
}

TEST_F(MacUtilitiesTest, AFailedRelaunchIsLoggedToTheSystemLogAndStillEnds)
{
    WorkspaceModel::setApplicationOpeningFails(QStringLiteral("The application is damaged."));
    relaunchApp();
    ASSERT_EVENTUALLY_EQ(terminations, 1, 10000);
    ASSERT_EQ(SystemLogModel::lines().size(), 1);
    EXPECT_TRUE(SystemLogModel::lines().front().startsWith("quilvaron: relaunch failed: "));
    EXPECT_TRUE(SystemLogModel::lines().front().contains("The application is damaged."));
}

TEST_F(MacUtilitiesTest, HidingTheTitleMakesTheNativeWindowFirst)
{
    // A null window is accepted and ignored.
    hideWindowTitle(nullptr);
    QWindow window;
    // A QWindow has no platform window until one is created, so a handle after the call proves
    // that hideWindowTitle() made it.
    ASSERT_FALSE(window.handle());
    hideWindowTitle(&window);
    ASSERT_TRUE(window.handle());
    auto view = appkit::NSView::viewWithWindowId(window.winId());
    ASSERT_TRUE(view && view->window());
    EXPECT_EQ(view->window()->titleVisibility(), appkit::NSWindowTitleHidden);
    // Creating the native window must not show it.
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MacUtilitiesTest, LowPowerModeIsFollowedAtOnceAndActivationReachesTheApplication)
{
    EXPECT_FALSE(isLowPowerMode());
    ApplicationModel::setLowPowerMode(true);
    EXPECT_TRUE(isLowPowerMode());
    ApplicationModel::setLowPowerMode(false);
    EXPECT_FALSE(isLowPowerMode());
    activateApp();
    EXPECT_TRUE(appkit::NSApp()->isActive());
    EXPECT_EQ(ApplicationModel::activationRequests(), 1);
}

} // namespace
} // namespace quilvaron
