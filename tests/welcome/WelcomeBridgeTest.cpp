// The welcome bridge against a loopback stand-in for the maker's site (this
// test build's site domain is "localhost"): which URLs are cached, one
// download per URL per run, the size limit, unchanged and changed bodies,
// file names, link tags, the login item and writes that change nothing.
#include "LinkCatcher.h"
#include "LoopbackSite.h"
#include "RecordingAnalytics.h"
#include "Settings.h"
#include "WelcomeBridge.h"
#include "services/LoginItemModel.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QUrlQuery>
#include <gtest/gtest.h>

using quilvaron::Settings;
using quilvaron::WelcomeBridge;

namespace {

// googletest builds a new fixture for each test, so every test has its own server with empty
// routes and counts. The cache folder is on disk and shared between tests, which is why SetUp
// removes it.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override { QDir(WelcomeBridge::cacheDirectory()).removeRecursively(); }

    // Calls cachedFile and waits until the download it started has been handled.
    QString cachedAndFetched(WelcomeBridge& bridge, const QString& url)
    {
        // The bridge has no network manager until its first download, so it can be looked up only
        // after this call.
        const QString first = bridge.cachedFile(url);
        auto* network = bridge.findChild<QNetworkAccessManager*>();
        EXPECT_NE(network, nullptr);
        if (!network)
            return first;
        // The manager hears of a finished reply just before the bridge does,
        // in the same emission, so the bridge is done once the wait returns.
        QSignalSpy finished(network, &QNetworkAccessManager::finished);
        // Attaching the spy after the request is early enough: the reply finishes from the event
        // loop, which runs again only inside this wait.
        EXPECT_TRUE(finished.wait(10000));
        return first;
    }

    static QStringList cachedNames()
    {
        return QDir(WelcomeBridge::cacheDirectory()).entryList(QDir::Files);
    }

    LoopbackSite site;
};

// The check is static and needs neither a server nor a cache. The near misses matter most:
// "notlocalhost" ends in the site's name without a dot before it, "localhost.example.com" only
// starts with it, and "example.com/localhost" has it in the path. Letter case and an explicit port
// make no difference, while a missing host or a scheme other than https rules the URL out.
TEST(BridgeCacheUrls, OnlyHttpsOnTheSiteOrItsSubdomainsIsCached)
{
    struct Case {
        const char* url;
        bool cached;
    };
    const Case cases[] = {
        {"https://localhost/loop.webp", true},
        {"https://LocalHost/loop.webp", true},
        {"https://cdn.localhost/loop.webp", true},
        {"https://a.b.localhost/loop.webp", true},
        {"https://localhost:8443/loop.webp", true},
        {"http://localhost/loop.webp", false},
        {"https://localhost.example.com/loop.webp", false},
        {"https://notlocalhost/loop.webp", false},
        {"https://example.com/localhost/loop.webp", false},
        {"ftp://localhost/loop.webp", false},
        {"https:///loop.webp", false},
        {"/loop.webp", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WelcomeBridge::isCacheableUrl(QString::fromLatin1(c.url)), c.cached) << c.url;
}

TEST_F(BridgeTest, APlainHttpUrlOnTheSiteReturnsNothingAndFetchesNothing)
{
    site.serve("/plain.webp", "body");
    site.serve("/secure.webp", "body");
    WelcomeBridge bridge;
    const QString plain = QString(site.url("/plain.webp")).replace("https://", "http://");
    EXPECT_EQ(bridge.cachedFile(plain), QString());
    // The manager is made with the first download, so its absence shows that no request was even
    // prepared.
    EXPECT_EQ(bridge.findChild<QNetworkAccessManager*>(), nullptr) << "no download was started";

    // A download that does succeed on the same bridge turns the event loop and shows that the site
    // can be reached, so the zero count below means something.
    cachedAndFetched(bridge, site.url("/secure.webp"));
    EXPECT_EQ(site.requests("/plain.webp"), 0);
    EXPECT_EQ(site.requests("/secure.webp"), 1);
}

TEST_F(BridgeTest, TheFirstCallStartsOneDownloadAndLaterCallsReturnTheFile)
{
    site.serve("/loop.webp", "animation");
    WelcomeBridge bridge;
    QSignalSpy cached(&bridge, &WelcomeBridge::fileCached);
    const QString url = site.url("/loop.webp");

    EXPECT_EQ(cachedAndFetched(bridge, url), QString()) << "nothing was cached before";
    ASSERT_EQ(cached.count(), 1);
    EXPECT_EQ(cached.at(0).at(0).toString(), url);
    const QString localUrl = cached.at(0).at(1).toString();
    EXPECT_TRUE(localUrl.startsWith("file://"));

    EXPECT_EQ(bridge.cachedFile(url), localUrl);
    EXPECT_EQ(bridge.cachedFile(url), localUrl);
    // Lets events left by the two calls run, so that a second download would have its chance
    // before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(site.requests("/loop.webp"), 1) << "one download per URL per run";

    QFile file(QUrl(localUrl).toLocalFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("animation"));
}

// The 404 comes with a body, "gone", so it is the status and not an empty answer that keeps the
// file out of the cache. The URL counts as tried all the same: the second call returns nothing and
// sends nothing.
TEST_F(BridgeTest, AFailedDownloadIsNotRetriedInTheSameRun)
{
    site.serve("/missing.webp", "gone", 404);
    WelcomeBridge bridge;
    QSignalSpy cached(&bridge, &WelcomeBridge::fileCached);
    cachedAndFetched(bridge, site.url("/missing.webp"));
    EXPECT_EQ(bridge.cachedFile(site.url("/missing.webp")), QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(site.requests("/missing.webp"), 1);
    EXPECT_EQ(cached.count(), 0);
    EXPECT_TRUE(cachedNames().isEmpty());
}

// The limit is inclusive: 8 × 1024 × 1024 = 8388608 bytes are stored, and one byte more is not.
// The empty body arrives with status 200, so only its length speaks against it.
TEST_F(BridgeTest, BodiesUpToEightMebibytesAreCachedAndLongerOrEmptyOnesAreNot)
{
    struct Case {
        const char* path;
        qsizetype size;
        bool cached;
    };
    const Case cases[] = {
        {"/one-byte.bin", 1, true},
        {"/limit.bin", 8388608, true},
        {"/over.bin", 8388609, false},
        {"/empty.bin", 0, false},
    };
    for (const Case& c : cases) {
        // All cases share one fixture, so the folder is emptied by hand. Otherwise the file of an
        // earlier case would be counted among the names below.
        QDir(WelcomeBridge::cacheDirectory()).removeRecursively();
        site.serve(c.path, QByteArray(c.size, 'x'));
        WelcomeBridge bridge;
        QSignalSpy cached(&bridge, &WelcomeBridge::fileCached);
        cachedAndFetched(bridge, site.url(c.path));
        EXPECT_EQ(cached.count(), c.cached ? 1 : 0) << c.path;
        EXPECT_EQ(cachedNames().size(), c.cached ? 1 : 0) << c.path;
        if (c.cached)
            EXPECT_EQ(QFileInfo(QUrl(cached.at(0).at(1).toString()).toLocalFile()).size(), c.size) << c.path;
    }
}

// Each bridge downloads a URL once, so three bridges one after another play three runs of the
// program over the same cache folder. The file's name holds a hash of the body: an equal body
// leads to the same name and needs no write, while a changed one gets a new name and the old file
// has to go.
TEST_F(BridgeTest, AnUnchangedBodyWritesNothingAndAChangedOneReplacesTheCopy)
{
    const QString url = site.url("/loop.webp");
    site.serve("/loop.webp", "first");
    QString firstPath;
    {
        WelcomeBridge earlierRun;
        QSignalSpy cached(&earlierRun, &WelcomeBridge::fileCached);
        cachedAndFetched(earlierRun, url);
        ASSERT_EQ(cached.count(), 1);
        firstPath = QUrl(cached.at(0).at(1).toString()).toLocalFile();
    }
    // Compared after the second run: an equal name alone would not show whether the file had been
    // written again.
    const QDateTime written = QFileInfo(firstPath).lastModified();
    {
        WelcomeBridge sameBody;
        QSignalSpy cached(&sameBody, &WelcomeBridge::fileCached);
        // The return value is the copy found before the download. The helper then waits for that
        // download, so the checks below see the state after the bodies were compared.
        EXPECT_EQ(cachedAndFetched(sameBody, url), QUrl::fromLocalFile(firstPath).toString())
            << "the copy of an earlier run is shown at once";
        EXPECT_EQ(cached.count(), 0);
        EXPECT_EQ(cachedNames(), QStringList{QFileInfo(firstPath).fileName()});
        EXPECT_EQ(QFileInfo(firstPath).lastModified(), written);
    }
    // Replaces the route, so the next bridge gets other bytes from the same URL.
    site.serve("/loop.webp", "second");
    {
        WelcomeBridge newBody;
        QSignalSpy cached(&newBody, &WelcomeBridge::fileCached);
        cachedAndFetched(newBody, url);
        ASSERT_EQ(cached.count(), 1);
        EXPECT_EQ(cached.at(0).at(0).toString(), url) << "the URL exactly as passed";
        const QString newPath = QUrl(cached.at(0).at(1).toString()).toLocalFile();
        EXPECT_NE(newPath, firstPath);
        EXPECT_FALSE(QFile::exists(firstPath)) << "the old copy is deleted";
        // Exactly one name: the new copy is there and nothing of the old one is left beside it.
        EXPECT_EQ(cachedNames(), QStringList{QFileInfo(newPath).fileName()});
    }
}

// The download itself succeeds here and only storing it fails. The bridge must then not announce a
// file, because a listener would be given the path of a copy that does not exist.
TEST_F(BridgeTest, ACacheThatCannotBeWrittenKeepsWhatItHad)
{
    site.serve("/loop.webp", "body");
    // A file where the cache folder should be: nothing can be written under it.
    const QString folder = WelcomeBridge::cacheDirectory();
    // SetUp removes only the cache folder itself. Its parent may not exist yet on a new machine,
    // and the blocker could not be created without it.
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    WelcomeBridge bridge;
    QSignalSpy cached(&bridge, &WelcomeBridge::fileCached);
    cachedAndFetched(bridge, site.url("/loop.webp"));
    EXPECT_EQ(cached.count(), 0);
    // A plain file left under this name would keep later tests from making their cache folder.
    QFile::remove(folder);
}

// A name is 16 hex digits of the URL's SHA-1, a dash, 12 hex digits of the body's SHA-1 and the
// suffix. The URL is hashed with its query, so "?v=2.5" and "?v=2.6" give different keys. The
// suffix comes from the last part of the path alone: the dot in the folder "v1.2" and the one in
// "?name=a.webp" do not count, and "loop.tar.gz" gives ".gz".
TEST(BridgeCacheNames, KeyContentHashAndThePathsSuffix)
{
    const QByteArray body("frames");
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash("https://localhost/store/loop.webp?v=2.5", QCryptographicHash::Sha1).toHex().left(16));
    const QString content =
        QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Sha1).toHex().left(12));
    EXPECT_EQ(WelcomeBridge::cacheFileName("https://localhost/store/loop.webp?v=2.5", body),
              key + "-" + content + ".webp");

    struct Case {
        const char* url;
        const char* suffix;
    };
    const Case cases[] = {
        {"https://localhost/loop.webp", ".webp"},
        {"https://localhost/loop", ""},
        {"https://localhost/v1.2/loop", ""},
        {"https://localhost/loop?name=a.webp", ""},
        {"https://localhost/a%20loop.tar.gz", ".gz"},
    };
    for (const Case& c : cases) {
        const QString name = WelcomeBridge::cacheFileName(QString::fromLatin1(c.url), body);
        // Skips 16 + 1 + 12 = 29 characters, the key, the dash and the content hash, so that only
        // the suffix is left.
        EXPECT_EQ(name.mid(16 + 1 + 12), QString::fromLatin1(c.suffix)) << c.url;
        EXPECT_TRUE(name.startsWith(WelcomeBridge::cacheKey(QString::fromLatin1(c.url)) + "-")) << c.url;
    }
}

// Relative links, with or without the leading slash, are resolved against the site. A tagged link
// goes to https on the bare host, loses utm_ values it brought along and keeps its other
// parameters in front of the new ones. Paths are matched by whole parts and by case: "/activate"
// and "/activate/key" stay untagged, but "/activated" and "/API/x" get tags. An empty campaign, a
// subdomain, another host or a mailto address means no tags.
TEST(BridgeLinks, SiteLinksGetCampaignTagsAndOthersStayAsTheyAre)
{
    struct Case {
        const char* link;
        const char* campaign;
        const char* opened;
    };
    const Case cases[] = {
        {"/pricing/", "welcome", "https://localhost/pricing/?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome"},
        {"pricing/", "welcome", "https://localhost/pricing/?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome"},
        {"https://www.localhost/?a=1&utm_source=x", "welcome",
         "https://localhost/?a=1&utm_source=quilvaron&utm_medium=app&utm_campaign=welcome"},
        {"http://localhost/p?utm_campaign=old&utm_medium=web&b=2", "footer",
         "https://localhost/p?b=2&utm_source=quilvaron&utm_medium=app&utm_campaign=footer"},
        {"https://localhost/p", "spring sale&more",
         "https://localhost/p?utm_source=quilvaron&utm_medium=app&utm_campaign=spring%20sale%26more"},
        {"https://localhost/activated", "welcome",
         "https://localhost/activated?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome"},
        {"https://localhost/API/x", "welcome",
         "https://localhost/API/x?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome"},
        {"https://localhost/activate", "welcome", "https://localhost/activate"},
        {"https://localhost/activate/key?x=1", "welcome", "https://localhost/activate/key?x=1"},
        {"https://localhost/api/newsletter/signup", "welcome", "https://localhost/api/newsletter/signup"},
        {"https://localhost/pricing/", "", "https://localhost/pricing/"},
        {"/pricing/", "", "https://localhost/pricing/"},
        {"https://example.com/?utm_source=x", "welcome", "https://example.com/?utm_source=x"},
        {"https://shop.localhost/", "welcome", "https://shop.localhost/"},
        {"mailto:hello@localhost", "welcome", "mailto:hello@localhost"},
    };
    // Compares the encoded form, so that the space and the ampersand in "spring sale&more" have to
    // appear as %20 and %26.
    for (const Case& c : cases)
        EXPECT_EQ(WelcomeBridge::taggedLink(QString::fromUtf8(c.link), QString::fromUtf8(c.campaign)).toString(QUrl::FullyEncoded),
                  QString::fromUtf8(c.opened))
            << c.link << " / " << c.campaign;
}

TEST(BridgeLinks, OpenLinkHandsTheTaggedUrlToTheSystem)
{
    LinkCatcher catcher;
    // URL handlers hold for the whole process and call the slot by its name. Both schemes are
    // caught so that no browser opens during the test.
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    QDesktopServices::setUrlHandler("http", &catcher, "open");
    WelcomeBridge bridge;
    bridge.openLink("/pricing/", "welcome");
    bridge.openLink("http://example.com/x", "welcome");
    // Removed before the first ASSERT, which may leave the test early: the catcher is a local
    // object and must not stay registered after it is gone.
    QDesktopServices::unsetUrlHandler("https");
    QDesktopServices::unsetUrlHandler("http");
    ASSERT_EQ(catcher.opened.size(), 2);
    EXPECT_EQ(catcher.opened[0].toString(),
              "https://localhost/pricing/?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome");
    EXPECT_EQ(catcher.opened[1].toString(), "http://example.com/x");
}

// The model's state is static, so the test resets it at both ends. A refused write still emits the
// signal although the value stays off; a switch that has already flipped on screen needs it to
// read the old value back.
TEST(BridgeLoginItem, ARefusedLoginItemReadsOffAndIsAnnounced)
{
    quilvaron::services::LoginItemModel::reset();
    quilvaron::services::LoginItemModel::setRegisterFailure(QStringLiteral("Operation not permitted"));
    WelcomeBridge bridge;
    ASSERT_TRUE(bridge.openAtLoginAvailable());
    QSignalSpy changed(&bridge, &WelcomeBridge::openAtLoginChanged);
    bridge.setOpenAtLogin(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(bridge.openAtLogin());

    // An empty optional lifts the refusal, so the same write now succeeds.
    quilvaron::services::LoginItemModel::setRegisterFailure(std::nullopt);
    bridge.setOpenAtLogin(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(bridge.openAtLogin());
    bridge.setOpenAtLogin(true);
    EXPECT_EQ(changed.count(), 3) << "every write is announced, also an equal one";
    quilvaron::services::LoginItemModel::reset();
}

// The signal count tells a real change from a repeated write: two equal status texts make one
// signal.
TEST(BridgeState, WritesThatChangeNothingEmitNothing)
{
    WelcomeBridge bridge;
    QSignalSpy status(&bridge, &WelcomeBridge::captureStatusChanged);
    bridge.setCaptureStatus("Capture: granted · Rate: 48000 Hz");
    bridge.setCaptureStatus("Capture: granted · Rate: 48000 Hz");
    EXPECT_EQ(status.count(), 1);
    EXPECT_EQ(bridge.captureStatus(), "Capture: granted · Rate: 48000 Hz");

    Settings settings(nullptr, QStringLiteral("quilvaron-bridge-test"));
    // Gives the setting a known start value before the bridge sees it, so that writing true below
    // is certain to be an equal write.
    settings.setWelcomeAtStartup(true);
    QSignalSpy startup(&bridge, &WelcomeBridge::showAtStartupChanged);
    bridge.setSettings(&settings);
    EXPECT_EQ(startup.count(), 1) << "handing over the settings announces the value once";
    bridge.setShowAtStartup(true);
    EXPECT_EQ(startup.count(), 1);
    bridge.setShowAtStartup(false);
    EXPECT_EQ(startup.count(), 2);
    EXPECT_FALSE(settings.welcomeAtStartup());
    EXPECT_FALSE(bridge.showAtStartup());
}

// With no settings object there is nowhere to store the choice: writing false is dropped and the
// bridge goes on reading true.
TEST(BridgeState, WithoutSettingsOrUsageDataTheBridgeReadsItsDefaults)
{
    WelcomeBridge bridge;
    EXPECT_TRUE(bridge.showAtStartup());
    bridge.setShowAtStartup(false);
    EXPECT_TRUE(bridge.showAtStartup());
    EXPECT_FALSE(bridge.analyticsAvailable());
    EXPECT_FALSE(bridge.analyticsEnabled());
    EXPECT_EQ(bridge.version(), "0.3.0");
}

} // namespace


TEST(BridgeUsageData, TheSwitchReadsAndWritesThroughTheClient)
{
    WelcomeBridge bridge;
    // Held by a unique_ptr so that the client can be destroyed below while the bridge still lives.
    auto client = std::make_unique<RecordingAnalytics>(true);
    QSignalSpy changed(&bridge, &WelcomeBridge::analyticsChanged);
    bridge.setAnalytics(client.get());
    EXPECT_EQ(changed.count(), 1) << "handing over the client announces it once";
    EXPECT_TRUE(bridge.analyticsAvailable());
    EXPECT_TRUE(bridge.analyticsEnabled());

    bridge.setAnalyticsEnabled(true);
    // The client counts calls to setEnabled, equal ones included. Zero therefore shows that the
    // bridge compared the value itself and did not pass the call on.
    EXPECT_EQ(client->writes, 0) << "an equal value calls nothing";
    EXPECT_EQ(changed.count(), 1);

    bridge.setAnalyticsEnabled(false);
    EXPECT_EQ(client->writes, 1);
    EXPECT_EQ(changed.count(), 2) << "the client's notification comes through";
    EXPECT_FALSE(bridge.analyticsEnabled());

    client->setEnabled(true); // as the menu's switch does
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(bridge.analyticsEnabled());

    // Destroys the client without telling the bridge, which has to notice by itself. The two calls
    // at the end pass if they simply return, since nothing is left to write to or to report to.
    client.reset();
    EXPECT_FALSE(bridge.analyticsAvailable()) << "a client that goes away reads as absent";
    EXPECT_FALSE(bridge.analyticsEnabled());
    bridge.setAnalyticsEnabled(true);
    bridge.promoClicked("tavromine");
}

// The bridge has no client to begin with, so nothing changes here; the hand-over is announced
// nonetheless.
TEST(BridgeUsageData, HandingOverNoClientStillAnnouncesOnce)
{
    WelcomeBridge bridge;
    QSignalSpy changed(&bridge, &WelcomeBridge::analyticsChanged);
    bridge.setAnalytics(nullptr);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(bridge.analyticsAvailable());
}

TEST(BridgeUsageData, TheWindowsEventsReachTheClientWithTheirSegmentation)
{
    quilvaron::services::LoginItemModel::reset();
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    RecordingAnalytics client;
    WelcomeBridge bridge;
    bridge.setAnalytics(&client);

    bridge.shown("first_run");
    bridge.openLink("/quilvaron/", "welcome");
    bridge.openLink("/quilvaron/", "");               // untagged: no event
    bridge.openLink("https://example.com/", "welcome"); // another host: no event
    bridge.openLink("/activate", "welcome");          // filtered path: no event
    bridge.newsletterSubmitted();
    bridge.promoClicked("drevanok");
    bridge.setOpenAtLogin(true);
    // The system refuses to remove it: the event carries the state it kept.
    quilvaron::services::LoginItemModel::setUnregisterFailure(QStringLiteral("Operation not permitted"));
    bridge.setOpenAtLogin(false);
    QDesktopServices::unsetUrlHandler("https");

    using Segmentation = QMap<QString, QVariant>;
    // The complete list is compared in order, so an event too many fails the test just as a
    // missing one does. Both login item entries carry "1": the first was switched on, the second
    // stayed on because its removal was refused.
    const QList<QPair<QString, Segmentation>> expected = {
        {"welcome_shown", {{"mode", "first_run"}}},
        {"website_link_opened", {{"source", "welcome"}}},
        {"newsletter_submitted", {}},
        {"promo_clicked", {{"product", "drevanok"}}},
        {"login_item_toggled", {{"on", "1"}}},
        {"login_item_toggled", {{"on", "1"}}},
    };
    EXPECT_EQ(client.events, expected);
    quilvaron::services::LoginItemModel::reset();
}
