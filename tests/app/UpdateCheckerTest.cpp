/*
 * Takes the updater through whole update checks against a loopback HTTP server that plays the
 * feed. The fixture points the updates model at that server and sets the application version to
 * 0.3.0, so the default reply, which offers 0.3.1, counts as newer. The tests then follow a check
 * through the updater's state signal and the title of the model's window. The model is reached
 * through static calls and keeps its state between tests, so it is reset before and after each
 * one.
 */
#include "LoopbackHttpServer.h"
#include "Eventually.h"
#include "MacUpdater.h"

#include "appkit/ApplicationModel.h"
#include "updates/UpdatesModel.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using quilvaron::AppUpdater;
using quilvaron::appkit::ApplicationModel;
using quilvaron::test::LoopbackHttpServer;
using quilvaron::updates::UpdatesModel;

namespace {

class UpdateCheckerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdatesModel::reset();
        UpdatesModel::setFeedAddress(server.baseUrl() + "/appcast.xml");
        UpdatesModel::setFeedTimeout(300);
        // The version belongs to the whole process, so it is kept here for TearDown() to put back.
        previousVersion = QCoreApplication::applicationVersion();
        QCoreApplication::setApplicationVersion(QStringLiteral("0.3.0"));
        server.setResponder([](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply{200,
                                             "<rss version=\"2.0\"><channel><item><version>0.3.1</version>"
                                             "<downloadLink>https://example.com/q.dmg</downloadLink></item></channel></rss>",
                                             "application/rss+xml", false};
        });
    }
    void TearDown() override
    {
        UpdatesModel::reset();
        QCoreApplication::setApplicationVersion(previousVersion);
    }

    // Replaces the default reply with silence, so that a check can end only through the feed
    // timeout set in SetUp().
    void neverAnswer()
    {
        server.setResponder([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Reply::silence(); });
    }

    LoopbackHttpServer server;
    QString previousVersion;
};

TEST_F(UpdateCheckerTest, TheSignalFollowsTheFrameworksStateThroughACheck)
{
    std::unique_ptr<AppUpdater> updater(AppUpdater::create(nullptr));
    EXPECT_TRUE(updater->canCheckForUpdates());
    QSignalSpy changes(updater.get(), &AppUpdater::canCheckForUpdatesChanged);
    const int activations = ApplicationModel::activationRequests();

    updater->checkForUpdates();
    EXPECT_EQ(ApplicationModel::activationRequests(), activations + 1) << "brought to the front first";
    EXPECT_FALSE(updater->canCheckForUpdates());
    // The first change arrives during checkForUpdates() itself, so no waiting is needed; the
    // second comes once the feed has been read.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_FALSE(changes.at(0).at(0).toBool());
    ASSERT_EVENTUALLY_EQ(changes.count(), 2, 10000);
    EXPECT_TRUE(changes.at(1).at(0).toBool());
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_EQ(UpdatesModel::windowTitle(), "quilvaron 0.3.1 is available");
}

TEST_F(UpdateCheckerTest, AFeedThatNeverAnswersGivesTheStateBack)
{
    neverAnswer();
    std::unique_ptr<AppUpdater> updater(AppUpdater::create(nullptr));
    QSignalSpy changes(updater.get(), &AppUpdater::canCheckForUpdatesChanged);
    updater->checkForUpdates();
    ASSERT_EVENTUALLY_EQ(changes.count(), 2, 10000);
    EXPECT_TRUE(updater->canCheckForUpdates());
    EXPECT_EQ(UpdatesModel::windowTitle(), "Update check failed");
}

TEST_F(UpdateCheckerTest, ADestroyedCheckerHearsNoLateNotification)
{
    // The framework keeps the delegate past the checker's end.
    UpdatesModel::setRetainsObservers(true);
    neverAnswer();
    // A plain pointer, because the updater is deleted by hand while its check is still waiting for
    // the feed.
    auto* updater = AppUpdater::create(nullptr);
    int heard = 0;
    QObject::connect(updater, &AppUpdater::canCheckForUpdatesChanged, [&] { ++heard; });
    updater->checkForUpdates();
    EXPECT_EQ(heard, 1);
    delete updater;
    // The running check ends and tells the delegate, whose owner is gone.
    ASSERT_EVENTUALLY(UpdatesModel::windowShown(), 10000);
    EXPECT_EQ(UpdatesModel::windowTitle(), "Update check failed");
    // The failure window shows that the check has ended, so a late notification would have had its
    // chance by now.
    EXPECT_EQ(heard, 1);
    UpdatesModel::releaseObservers();
}

TEST_F(UpdateCheckerTest, TheAutomaticCheckSwitchReachesTheFramework)
{
    std::unique_ptr<AppUpdater> updater(AppUpdater::create(nullptr));
    EXPECT_EQ(UpdatesModel::runScheduledChecks(), 0) << "off unless switched on";
    // Called by name, which works only while the method stays known to Qt's meta-object system.
    QMetaObject::invokeMethod(updater.get(), "setAutomaticChecksEnabled", Q_ARG(bool, true));
    EXPECT_EQ(UpdatesModel::runScheduledChecks(), 1);
    // Waits for the scheduled check to finish, so that the 0 below comes from the switch and not
    // from a check still in progress.
    ASSERT_EVENTUALLY(updater->canCheckForUpdates(), 10000);
    updater->setAutomaticChecksEnabled(false);
    EXPECT_EQ(UpdatesModel::runScheduledChecks(), 0);
}

} // namespace
