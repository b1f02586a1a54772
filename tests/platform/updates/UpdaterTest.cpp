/*
 * Runs the updater from end to end against a feed served by a local HTTP server. A test chooses
 * the server's answer, starts a check through the controller and waits until checking is possible
 * again, which marks the end of the check. It then reads the window from UpdatesModel, the opened
 * links from WorkspaceModel and the notifications from the observer. These models and the
 * application version are shared state, so the fixture sets them up before the controller is
 * created and restores them after it is gone.
 */
#include "LoopbackHttpServer.h"
#include "Eventually.h"

#include "appkit/WorkspaceModel.h"
#include "updates/StandardUpdaterController.h"
#include "updates/UpdatesModel.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace quilvaron::updates;
using quilvaron::appkit::WorkspaceModel;
using quilvaron::test::LoopbackHttpServer;

namespace {

// Records every can-check notification it hears.
class Observer : public NSKeyValueObserver {
public:
    void observeValueForKeyPath(const QString& keyPath, const quilvaron::foundation::id&, const NSKeyValueChange& change,
                                void*) override
    {
        // Notes are kept in the order of arrival, and the initial flag tells the one sent on
        // registration from a real change.
        heard.append({keyPath, change.newValue.toBool(), change.initial});
    }
    struct Note {
        QString keyPath;
        bool value = false;
        bool initial = false;
    };
    QList<Note> heard;
};

// A feed with a single item. The version is also part of both links, so a test can tell which item
// a link came from.
QByteArray feedWith(const QByteArray& version)
{
    return "<rss version=\"2.0\"><channel><item><version>" + version + "</version><shortVersion>" + version
        + "</shortVersion><description>New looks.</description>"
          "<releaseNotesLink>https://example.com/notes/" + version + "</releaseNotesLink>"
          "<downloadLink>https://example.com/quilvaron-" + version + ".dmg</downloadLink></item></channel></rss>";
}

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UpdatesModel::reset();
        WorkspaceModel::reset();
        previousVersion = QCoreApplication::applicationVersion();
        // The version that every feed is compared with: 0.3.1 is news, while 0.3.0 and 0.2.9 are
        // not.
        QCoreApplication::setApplicationVersion(QStringLiteral("0.3.0"));
        UpdatesModel::setFeedAddress(server.baseUrl() + "/appcast.xml");
        // True starts the updater right away, so checks are possible before the observer is added.
        controller = StandardUpdaterController::create(true);
        observer = std::make_shared<Observer>();
        // The initial option makes the observer hear the current value during registration, so
        // every test begins with one note.
        controller->updater()->addObserver(observer, Updater::canCheckForUpdatesKeyPath(),
                                           NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, nullptr);
    }
    void TearDown() override
    {
        // The controller goes first, while the models and the server it works with are still
        // there.
        controller.reset();
        UpdatesModel::reset();
        WorkspaceModel::reset();
        QCoreApplication::setApplicationVersion(previousVersion);
    }

    void serveFeed(const QByteArray& document, int status = 200)
    {
        // The document and status are captured by value, because the server answers after this
        // function has returned.
        server.setResponder([document, status](const LoopbackHttpServer::Request&) {
            return LoopbackHttpServer::Reply{status, document, "application/rss+xml", false};
        });
    }

    // Runs one user-initiated check to its end.
    void check()
    {
        // Calling this returns with the check already running, so the state is false at once. The
        // wait then lasts until the answer has been handled. A failed assertion here leaves only
        // this helper, and the test that called it goes on.
        controller->checkForUpdates(nullptr);
        ASSERT_FALSE(controller->updater()->canCheckForUpdates()) << "false while the check runs";
        ASSERT_EVENTUALLY(controller->updater()->canCheckForUpdates(), 10000);
    }

    LoopbackHttpServer server;
    QString previousVersion;
    std::shared_ptr<StandardUpdaterController> controller;
    std::shared_ptr<Observer> observer;
};

TEST_F(UpdaterTest, TheCanCheckStateIsHeardAtOnceAndTurnsFalseDuringACheck)
{
    ASSERT_EQ(observer->heard.size(), 1);
    EXPECT_TRUE(observer->heard[0].initial);
    EXPECT_TRUE(observer->heard[0].value) << "the controller started its updater";
    EXPECT_EQ(observer->heard[0].keyPath, "canCheckForUpdates");

    serveFeed(feedWith("0.3.0"));
    check();
    // The initial note, then false when the check starts and true when it ends. More notes would
    // mean that an unchanged value was announced.
    ASSERT_EQ(observer->heard.size(), 3);
    EXPECT_FALSE(observer->heard[1].value);
    EXPECT_TRUE(observer->heard[2].value);
    EXPECT_FALSE(observer->heard[2].initial);

    const QList<LoopbackHttpServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/appcast.xml");
}

TEST_F(UpdaterTest, ANewerVersionIsOfferedWithItsNotesAndADownloadThatOnlyOpensTheLink)
{
    serveFeed(feedWith("0.3.1"));
    check();
    ASSERT_TRUE(UpdatesModel::windowShown());
    EXPECT_EQ(UpdatesModel::windowTitle(), "quilvaron 0.3.1 is available");
    EXPECT_TRUE(UpdatesModel::windowMessage().contains("New looks."));
    EXPECT_EQ(UpdatesModel::windowReleaseNotesLink(), QUrl("https://example.com/notes/0.3.1"));
    EXPECT_EQ(UpdatesModel::windowDownloadLink(), QUrl("https://example.com/quilvaron-0.3.1.dmg"));

    UpdatesModel::pressReleaseNotes();
    UpdatesModel::pressDownload();
    // Both links are opened in the order of the buttons pressed.
    EXPECT_EQ(WorkspaceModel::openedURLs(),
              (QList<QUrl>{QUrl("https://example.com/notes/0.3.1"), QUrl("https://example.com/quilvaron-0.3.1.dmg")}));
    EXPECT_FALSE(UpdatesModel::windowShown()) << "the download closes the window";
    EXPECT_EQ(server.requests().size(), 1) << "nothing but the feed was fetched";
}

TEST_F(UpdaterTest, AnEqualOrOlderVersionIsUpToDate)
{
    // The last one has fewer segments but is equal to 0.3.0.
    for (const QByteArray& version : {QByteArray("0.3.0"), QByteArray("0.2.9"), QByteArray("0.3")}) {
        // Closes the window of the previous round, so that it cannot pass for the result of this
        // one.
        UpdatesModel::closeWindow();
        serveFeed(feedWith(version));
        check();
        ASSERT_TRUE(UpdatesModel::windowShown()) << version.constData();
        EXPECT_EQ(UpdatesModel::windowTitle(), "You're up to date") << version.constData();
        EXPECT_TRUE(UpdatesModel::windowDownloadLink().isEmpty());
    }
}

TEST_F(UpdaterTest, AMalformedOrFailingFeedEndsWithTheError)
{
    // The last two feeds are well formed and offer a newer version, so only the HTTP status can
    // make them fail.
    const struct {
        QByteArray document;
        int status;
        const char* error;
    } cases[] = {
        {"<rss><channel><item>", 200, "could not be read"},
        {"{\"not\": \"a feed\"}", 200, "not an RSS document"},
        {feedWith("0.4.0"), 500, "could not be read"},
        {feedWith("0.4.0"), 404, "could not be read"},
    };
    for (const auto& c : cases) {
        UpdatesModel::closeWindow();
        serveFeed(c.document, c.status);
        check();
        ASSERT_TRUE(UpdatesModel::windowShown());
        EXPECT_EQ(UpdatesModel::windowTitle(), "Update check failed");
        EXPECT_TRUE(UpdatesModel::windowMessage().contains(QLatin1String(c.error)))
            << UpdatesModel::windowMessage().toStdString();
    }
}

TEST_F(UpdaterTest, AFeedThatNeverAnswersEndsTheCheckAfterTheTimeout)
{
    // The server never replies, so the timeout is the only thing that can end the check. That
    // check() gets through its wait shows that it does.
    UpdatesModel::setFeedTimeout(300);
    server.setResponder([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Reply::silence(); });
    check();
    ASSERT_TRUE(UpdatesModel::windowShown());
    EXPECT_EQ(UpdatesModel::windowMessage(), "The update feed did not answer in time.");
    EXPECT_TRUE(observer->heard.back().value);
}

TEST_F(UpdaterTest, WithoutAFeedTheWindowSaysSoAndNothingIsFetched)
{
    UpdatesModel::setFeedAddress(QString());
    // Called directly and not through check(), which expects the state to be false for a while.
    // Without an address the check is over before the call returns.
    controller->checkForUpdates(nullptr);
    ASSERT_TRUE(UpdatesModel::windowShown());
    EXPECT_EQ(UpdatesModel::windowTitle(), "No update feed is configured");
    EXPECT_TRUE(controller->updater()->canCheckForUpdates());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(UpdaterTest, ACheckIsIgnoredWhileOneRuns)
{
    // The silent server keeps the first check open until the timeout, so the second call is sure
    // to come while it runs.
    server.setResponder([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Reply::silence(); });
    UpdatesModel::setFeedTimeout(300);
    controller->checkForUpdates(nullptr);
    controller->checkForUpdates(nullptr);
    EXPECT_EQ(UpdatesModel::checksStarted(), 1);
    // Lets the running check end before the fixture takes the controller down.
    ASSERT_EVENTUALLY(controller->updater()->canCheckForUpdates(), 10000);
}

TEST_F(UpdaterTest, ScheduledChecksRunOnlyWhileTheFlagIsOnAndShowOnlyNews)
{
    std::shared_ptr<Updater> updater = controller->updater();
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    EXPECT_FALSE(updater->isCheckScheduled());
    // The result is the number of checks started, which is none while the flag is off.
    EXPECT_EQ(UpdatesModel::runScheduledChecks(), 0);

    serveFeed(feedWith("0.3.0"));
    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(updater->isCheckScheduled());
    EXPECT_EQ(UpdatesModel::runScheduledChecks(), 1);
    // The window must be looked at only after the check has ended; before that its absence would
    // prove nothing.
    ASSERT_EVENTUALLY(updater->canCheckForUpdates(), 10000);
    EXPECT_FALSE(UpdatesModel::windowShown()) << "a scheduled check keeps quiet when nothing is new";

    serveFeed(feedWith("0.3.2"));
    EXPECT_EQ(UpdatesModel::runScheduledChecks(), 1);
    // Here the window itself is awaited, because a scheduled check that finds a newer version does
    // show it.
    ASSERT_EVENTUALLY(UpdatesModel::windowShown(), 10000);
    EXPECT_EQ(UpdatesModel::windowTitle(), "quilvaron 0.3.2 is available");

    updater->setAutomaticallyChecksForUpdates(false);
    EXPECT_EQ(UpdatesModel::runScheduledChecks(), 0);
    // The two runs that returned 1; those with the flag off added nothing.
    EXPECT_EQ(UpdatesModel::scheduledChecksStarted(), 2);
}

TEST_F(UpdaterTest, AnUnstartedUpdaterCannotCheck)
{
    // A second controller beside the fixture's own, which stays unused here, so the count of
    // started checks remains 0 unless this one starts a check.
    auto idle = StandardUpdaterController::create(false);
    EXPECT_FALSE(idle->updater()->canCheckForUpdates());
    idle->checkForUpdates(nullptr);
    EXPECT_EQ(UpdatesModel::checksStarted(), 0);
    // Starting it later has the same effect as creating it started.
    idle->startUpdater();
    EXPECT_TRUE(idle->updater()->canCheckForUpdates());
}

TEST_F(UpdaterTest, ARemovedObserverHearsNoMore)
{
    // Removal needs the same observer and the same key path as the registration.
    controller->updater()->removeObserver(observer.get(), Updater::canCheckForUpdatesKeyPath());
    serveFeed(feedWith("0.3.0"));
    check();
    // Only the initial note from SetUp is left, although the check changed the state twice.
    EXPECT_EQ(observer->heard.size(), 1);
}

} // namespace
