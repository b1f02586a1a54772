// The welcome window against a loopback stand-in for the maker's site (this
// test build's site domain is "localhost"): the store catalogue and what it
// makes of good, malformed, empty and slow answers, the newsletter sign-up,
// the switches writing through the bridge, the footer's links, closing, the
// frame's sizes and the filled button's fire.
#include "LinkCatcher.h"
#include "Eventually.h"
#include "LoopbackSite.h"
#include "RecordingAnalytics.h"
#include "Settings.h"
#include "WelcomeBridge.h"
#include "services/LoginItemModel.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>
#include <gtest/gtest.h>

// The QML module is linked statically. Without this reference the linker may drop its plugin, and
// the engine would not find the module's types.
Q_IMPORT_QML_PLUGIN(quilvaronPlugin)

using quilvaron::Settings;
using quilvaron::WelcomeBridge;

namespace {

// Both paths stand without a query, because the request counts here and the site's routes use the
// bare path as their key.
const QString storePath = QStringLiteral("/api/v1/store");
const QString signupPath = QStringLiteral("/api/newsletter/signup");

// The window asks https://localhost/..., on the standard port; this manager
// sends those requests on to the port its factory names at that moment. It
// counts the requests made by path and keeps an eye on their replies.
class LoopbackNetwork : public QNetworkAccessManager {
public:
    // Counted when a request is made, before anything is sent. It therefore rises for refused
    // connections too, whereas the site's own count needs the request to arrive.
    QHash<QString, int> asked;
    // Replies may be deleted once they are handled. A QPointer then turns null, and settled()
    // takes that as finished.
    QList<QPointer<QNetworkReply>> replies;

    // Every reply has finished, and so the window has handled it: it does so
    // in the emission of the reply's finished signal.
    bool settled() const
    {
        for (const QPointer<QNetworkReply>& reply : replies) {
            if (reply && !reply->isFinished())
                return false;
        }
        return true;
    }

    // The port is taken by reference, so a test can change the factory's port later and the next
    // request follows it. The int passed in must outlive this manager.
    LoopbackNetwork(const int& port, QObject* parent)
        : QNetworkAccessManager(parent)
        , port(port)
    {
    }

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request, QIODevice* data) override
    {
        QNetworkRequest moved(request);
        QUrl url = request.url();
        // port() is -1 when the URL names none. Such a request for localhost is redirected; one
        // with a port of its own, or for another host, goes out as it is.
        if (url.host() == QLatin1String("localhost") && url.port() == -1) {
            url.setPort(port);
            moved.setUrl(url);
        }
        // path() leaves the query out, so "/api/v1/store?app=..." counts as "/api/v1/store".
        asked[url.path()] += 1;
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, moved, data);
        replies << reply;
        return reply;
    }

private:
    const int& port;
};

// The engine calls create() when it needs a manager. The factory remembers the latest one, so that
// the fixture can read its counts, and owns the port that the manager refers to.
class LoopbackNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    explicit LoopbackNetworkFactory(int port)
        : port(port)
    {
    }

    QNetworkAccessManager* create(QObject* parent) override
    {
        // The manager belongs to the parent; made only watches it and becomes null when it is
        // deleted.
        made = new LoopbackNetwork(port, parent);
        return made;
    }

    int port;
    QPointer<LoopbackNetwork> made;
};

// A port on 127.0.0.1 where nothing listens: connections are refused.
int closedPort()
{
    // listen() with no port given takes a free one. The probe closes as it leaves this function,
    // after its number has been read, and from then on connections to that port are refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

// Puts the real window on a real bridge, with settings and a recording client behind it and a
// local site in place of the network. A test first sets the site's routes, then shows the window,
// acts through items found by object name, and checks the window's properties, the bridge or what
// the site received. One fixture serves one test, so the window's state does not carry over.
class WelcomeWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        quilvaron::services::LoginItemModel::reset();
        settings.setWelcomeAtStartup(true);
        bridge.setAnalytics(&analytics);
        bridge.setSettings(&settings);
        engine.setNetworkAccessManagerFactory(&factory);
        // Makes the engine create its manager now. Without this call factory.made would still be
        // null on the next line. It has to come after the factory is installed.
        engine.networkAccessManager();
        network = factory.made;
        // Must be set before the QML is loaded, since its bindings reach the bridge under this
        // name.
        engine.rootContext()->setContextProperty(QStringLiteral("welcome"), &bridge);
    }

    void TearDown() override
    {
        // The window goes while the bridge and the engine its bindings use are still there. A test
        // that never showed it deletes a null pointer, which does nothing.
        delete window;
        quilvaron::services::LoginItemModel::reset();
    }

    // Makes the window (once) and shows it, as main does.
    QQuickWindow* show()
    {
        // A second call shows the same window again, which lets tests check what survives closing.
        if (!window) {
            QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/quilvaron/qml/Welcome.qml")));
            window = qobject_cast<QQuickWindow*>(component.create(engine.rootContext()));
            EXPECT_NE(window, nullptr) << component.errorString().toStdString();
            if (!window)
                return nullptr;
        }
        window->show();
        window->requestActivate();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }

    // The Escape shortcut belongs to the window that has the keyboard. Tests
    // running side by side on one X server take it from one another, so ask
    // until it comes; the key is then delivered before any other event is.
    bool takeKeyboard()
    {
        // Activation is granted later by the window system, so each round asks again and the wait
        // turns the event loop in between, for up to 10 seconds.
        return QTest::qWaitFor([this] {
            if (window->isActive())
                return true;
            window->requestActivate();
            return false;
        }, 10000);
    }

    // Shows the window and waits until its store request has been answered
    // and handled.
    void showAndWaitForTheStore()
    {
        // The count grows with each showing. Comparing it with its value before show() keeps the
        // request of an earlier showing from ending the wait at once.
        const int before = storeRequests();
        show();
        // A failed wait returns silently from here: the caller's checks fail.
        ASSERT_EVENTUALLY(storeRequests() > before && network->settled(), 10000);
    }

    int storeRequests() const { return network->asked.value(storePath); }
    int signupRequests() const { return network->asked.value(signupPath); }

    // Reads the QML property behind the bands; each entry is a map with keys such as "app", "tag"
    // and "background".
    QVariantList products() const { return window->property("products").toList(); }

    QStringList productApps() const
    {
        QStringList apps;
        for (const QVariant& band : products())
            apps << band.toMap().value(QStringLiteral("app")).toString();
        return apps;
    }

    // Every item under root in the item tree, in drawing order (the
    // repeaters' delegates are not the window's QObject children).
    static QList<QQuickItem*> itemsUnder(QQuickItem* root)
    {
        // Depth first: a child, then everything below it, then its next sibling. items() keeps
        // this order, so index 1 of a repeated name belongs to the second band.
        QList<QQuickItem*> found;
        for (QQuickItem* child : root->childItems()) {
            found << child;
            found << itemsUnder(child);
        }
        return found;
    }

    QList<QQuickItem*> items(const QString& name) const
    {
        QList<QQuickItem*> named;
        for (QQuickItem* candidate : itemsUnder(window->contentItem())) {
            if (candidate->objectName() == name)
                named << candidate;
        }
        return named;
    }

    // value(0) gives null when nothing has the name, so callers check the result or pass it to
    // click(), which does.
    QQuickItem* item(const QString& name) const { return items(name).value(0); }

    static QQuickItem* childOfType(QQuickItem* root, const char* typePrefix)
    {
        for (QQuickItem* child : itemsUnder(root)) {
            // C++ types such as QQuickSwitch are found by inherits(). Types written in QML carry a
            // generated ending after their name, as in "PlatformMarks_QMLTYPE_7", so only the
            // beginning is compared.
            if (child->inherits(typePrefix) || QByteArray(child->metaObject()->className()).startsWith(typePrefix))
                return child;
        }
        return nullptr;
    }

    void click(QQuickItem* target)
    {
        ASSERT_NE(target, nullptr);
        // The mouse event needs window coordinates. The centre is worked out in the item's own,
        // such as x = 56 for a width of 112, and then mapped.
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    }

    void typeAddress(const QString& address)
    {
        QQuickItem* field = item(QStringLiteral("emailField"));
        ASSERT_NE(field, nullptr);
        // Sets the text directly, without key events, so the field need not have the keyboard
        // focus.
        field->setProperty("text", address);
    }

    // The order of these members matters. The site must be listening before the factory reads its
    // port out of url(). Destruction runs backwards, so the engine and its network manager go
    // before the bridge and the factory they refer to.
    LoopbackSite site;
    LoopbackNetworkFactory factory{QUrl(site.url(QStringLiteral("/"))).port()};
    Settings settings{nullptr, QStringLiteral("quilvaron-welcome-window-test")};
    RecordingAnalytics analytics;
    WelcomeBridge bridge;
    QQmlEngine engine;
    LoopbackNetwork* network = nullptr;
    QQuickWindow* window = nullptr;
};

// ---- the store catalogue ----

struct CatalogueCase {
    const char* name;
    int status;
    const char* body;
    QStringList apps; // the bands shown afterwards; empty: the built-in ones
};

// Joins the window fixture with a parameter, so each case starts with a new server, bridge and
// window.
class CatalogueTest : public WelcomeWindowTest, public ::testing::WithParamInterface<CatalogueCase> {};

TEST_P(CatalogueTest, TheAnswerGivesTheBandsOrKeepsTheBuiltInOnes)
{
    const CatalogueCase& c = GetParam();
    // Has to precede the showing, because the window asks the store as soon as it is shown.
    site.serve(storePath, c.body, c.status);
    showAndWaitForTheStore();
    EXPECT_EQ(productApps(), c.apps.isEmpty() ? (QStringList{"tavromine", "drevanok"}) : c.apps) << c.name;
}

// Three of the five entries become bands. "quilvaron" is left out as the program itself and
// "nothere" because it has no url, which leaves tavromine, drevanok and tomverel in that order.
// The cases with status 500 and 404 send the same good list, so only the status can be the reason
// it is ignored.
const char* const paidAndFree = R"({"products": [
  {"app": "tavromine", "kind": "paid", "order": 1},
  {"app": "quilvaron", "kind": "free", "url": "https://localhost/quilvaron/"},
  {"app": "drevanok", "kind": "free", "url": "https://localhost/drevanok/"},
  {"app": "nothere", "kind": "free"},
  {"app": "tomverel", "kind": "free", "url": "https://localhost/tomverel/"}]})";

INSTANTIATE_TEST_SUITE_P(Answers, CatalogueTest, ::testing::Values(
    CatalogueCase{"paid first, then the free ones with an address but not the program itself", 200, paidAndFree,
                  {"tavromine", "drevanok", "tomverel"}},
    CatalogueCase{"only free", 200, R"({"products": [{"app": "tomverel", "kind": "free", "url": "https://x/"}]})",
                  {"tomverel"}},
    CatalogueCase{"not JSON", 200, "<html>the proxy says no</html>", {}},
    CatalogueCase{"empty body", 200, "", {}},
    CatalogueCase{"no products member", 200, "{}", {}},
    CatalogueCase{"products of the wrong type", 200, R"({"products": "many"})", {}},
    CatalogueCase{"a member of the wrong type", 200,
                  R"({"products": [{"app": "tomverel", "kind": "free", "url": "https://x/", "tagline": 7}]})", {}},
    CatalogueCase{"only the program itself and free ones without an address", 200,
                  R"({"products": [{"app": "quilvaron", "kind": "free", "url": "https://x/"}, {"app": "b", "kind": "free"}]})",
                  {}},
    CatalogueCase{"a JSON list", 200, "[1, 2]", {}},
    CatalogueCase{"status 500", 500, paidAndFree, {}},
    CatalogueCase{"status 404", 404, paidAndFree, {}}));

TEST_F(WelcomeWindowTest, TheRequestNamesTheProgramItsVersionPlatformAndSource)
{
    // An empty object is enough here: only the request is examined, not what the window makes of
    // the answer.
    site.serve(storePath, "{}");
    showAndWaitForTheStore();
    const QByteArray head = site.lastHead(storePath);
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    // Compares the complete line, so the order of the parameters counts too. The site keeps the
    // head with its query, although it files it under the bare path.
    EXPECT_EQ(requestLine, "GET /api/v1/store?app=quilvaron&version=0.3.0&platform="
                               + QUrl::toPercentEncoding(QStringLiteral("linux")) + "&source=quilvaron_app HTTP/1.1");
}

TEST_F(WelcomeWindowTest, ThePaidEntryWithTheLowestOrderCountingZeroAs99IsUsed)
{
    // An order of 0 ranks as 99, so the three entries rank 99, 5 and 2, and the last one wins.
    // Each has its own background, which shows below which one was taken. Only one paid band
    // appears however many entries there are.
    site.serve(storePath, R"({"products": [
        {"app": "tavromine", "kind": "paid", "order": 0, "banner": {"background": "#000001"}},
        {"app": "tavromine", "kind": "paid", "order": 5, "banner": {"background": "#000005"}},
        {"app": "tavromine", "kind": "paid", "order": 2, "banner": {"background": "#000002"}}],
        "copy": {"tavromine": {"tagline": "Capture anything."}}, "promotion": {"label": "Spring sale"}})");
    showAndWaitForTheStore();
    ASSERT_EQ(products().size(), 1);
    const QVariantMap band = products()[0].toMap();
    EXPECT_EQ(band["background"], "#000002");
    EXPECT_EQ(band["foreground"], "#fff6ee") << "a missing colour comes from the built-in band";
    EXPECT_EQ(band["tagline"], "Capture anything.");
    EXPECT_EQ(band["tag"], "Spring sale");
    // The entry has no url, button text or links of its own, so this and the checks below show
    // what the window fills in for it.
    EXPECT_EQ(band["url"], "https://localhost/");
    EXPECT_EQ(band["cta"], "Try it free");
    EXPECT_TRUE(band["mac"].toBool());
    EXPECT_TRUE(band["windows"].toBool());

    // The sale shows on a label under the name, and there is no ribbon.
    QQuickItem* sale = item(QStringLiteral("saleLabel"));
    ASSERT_NE(sale, nullptr);
    EXPECT_TRUE(sale->isVisible());
    QQuickItem* ribbon = item(QStringLiteral("ribbon"));
    ASSERT_NE(ribbon, nullptr);
    EXPECT_FALSE(ribbon->isVisible());
}

TEST_F(WelcomeWindowTest, AFreeProductTakesItsPriceLinksAndBanner)
{
    // The two entries are opposites: the first brings each optional value that is checked, the
    // second just an app and an address. Only a mac link is sent, so the Windows mark must stay
    // off. The price text takes the place of "Free" as the tag.
    site.serve(storePath, R"({"products": [
        {"app": "tomverel", "kind": "free", "name": "Tomverel", "url": "https://localhost/tomverel/",
         "tagline": "Tidy windows.", "price": "Pay what you like", "links": {"mac": "https://localhost/dl"},
         "banner": {"background": "#112233", "foreground": "#ddeeff", "webpUrl": "https://localhost/t.webp"}},
        {"app": "other", "kind": "free", "url": "https://localhost/other/"}]})");
    showAndWaitForTheStore();
    ASSERT_EQ(products().size(), 2);
    const QVariantMap first = products()[0].toMap();
    EXPECT_EQ(first["name"], "Tomverel");
    EXPECT_EQ(first["tag"], "Pay what you like");
    EXPECT_EQ(first["cta"], "Get it free");
    EXPECT_TRUE(first["mac"].toBool());
    EXPECT_FALSE(first["windows"].toBool());
    EXPECT_EQ(first["background"], "#112233");
    EXPECT_EQ(first["loopUrl"], "https://localhost/t.webp");
    const QVariantMap second = products()[1].toMap();
    EXPECT_EQ(second["tag"], "Free");
    EXPECT_EQ(second["background"], "#2a2a28") << "no banner and no built-in band";
    EXPECT_EQ(second["foreground"], "#ffffff");
    EXPECT_FALSE(second["mac"].toBool());
    EXPECT_FALSE(second["windows"].toBool());
}

TEST_F(WelcomeWindowTest, OfflineTheBuiltInBandsShowWithTheirTagsAndMarks)
{
    // Set before the showing, which works because the manager reads this very variable at each
    // request. The refused request is still counted, so the usual wait ends normally.
    factory.port = closedPort();
    showAndWaitForTheStore();
    EXPECT_EQ(productApps(), (QStringList{"tavromine", "drevanok"}));
    // In drawing order: index 0 is tavromine, the paid band, and index 1 is drevanok, the free
    // one.
    const QList<QQuickItem*> ribbons = items(QStringLiteral("ribbon"));
    ASSERT_EQ(ribbons.size(), 2);
    EXPECT_FALSE(ribbons[0]->isVisible()) << "the paid band has no tag";
    EXPECT_TRUE(ribbons[1]->isVisible()) << "the free band has its FREE ribbon";
    for (QQuickItem* tile : items(QStringLiteral("cta"))) {
        QQuickItem* marks = childOfType(tile, "PlatformMarks");
        ASSERT_NE(marks, nullptr);
        EXPECT_TRUE(marks->isVisible());
    }
    // Without their animations the panels say what the products do.
    for (QQuickItem* tagline : items(QStringLiteral("panelTagline")))
        EXPECT_TRUE(tagline->isVisible());
}

TEST_F(WelcomeWindowTest, ASlowStoreNeverHoldsTheWindowUp)
{
    site.hold(storePath);
    // Plain show(), since the reply to a held path never finishes and waiting for settled replies
    // would time out.
    show();
    // Once the site has the request, the window is certainly waiting for an answer. The bands and
    // the Escape key are then checked in that state.
    ASSERT_EVENTUALLY_EQ(site.requests(storePath), 1, 10000);
    EXPECT_EQ(storeRequests(), 1);
    EXPECT_EQ(productApps(), (QStringList{"tavromine", "drevanok"}));
    EXPECT_EQ(items(QStringLiteral("band")).size(), 2);
    ASSERT_TRUE(takeKeyboard());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EVENTUALLY(!window->isVisible(), 20000);
}

TEST_F(WelcomeWindowTest, EveryShowingAsksAgainAndALaterFailureKeepsTheLastGoodBands)
{
    site.serve(storePath, R"({"products": [{"app": "tomverel", "kind": "free", "url": "https://x/"}]})");
    showAndWaitForTheStore();
    EXPECT_EQ(productApps(), QStringList{"tomverel"});
    window->close();
    // The bad answer must leave tomverel in place. Falling back to the built-in pair would also
    // lose the last good catalogue, and the app list below would show it.
    site.serve(storePath, "not json");
    showAndWaitForTheStore();
    EXPECT_EQ(storeRequests(), 2);
    EXPECT_EQ(productApps(), QStringList{"tomverel"});
}

TEST_F(WelcomeWindowTest, ATileReportsTheClickThenOpensTheTaggedLink)
{
    // An empty 503 ends the store request quickly and keeps the built-in bands. The tests further
    // down that are not about the catalogue use it for the same reason.
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // The second tile belongs to drevanok, the free product of the built-in pair.
    QQuickItem* tile = items(QStringLiteral("cta")).value(1);
    ASSERT_NE(tile, nullptr);
    QQuickItem* band = items(QStringLiteral("band")).value(1);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(tile->height(), band->height()) << "the tile is as high as its band";
    EXPECT_EQ(tile->width(), 112);
    click(tile);
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened[0].toString(),
              "https://localhost/drevanok/?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome");
    ASSERT_GE(analytics.events.size(), 2);
    // Only the last two events are looked at, as others may have come before the click. The
    // product click has to be reported before the link is opened.
    EXPECT_EQ(analytics.eventNames().mid(analytics.events.size() - 2),
              (QStringList{"promo_clicked", "website_link_opened"}));
    EXPECT_EQ(analytics.events[analytics.events.size() - 2].second.value("product"), "drevanok");
}

TEST_F(WelcomeWindowTest, TheBandsFollowTheSquarestLoopAndTheWidestBrand)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    const double brandWidth = window->property("brandWidth").toDouble();
    EXPECT_GT(brandWidth, 40) << "the names were measured";

    // Functions written in QML without argument types take QVariant, so the numbers are wrapped; a
    // plain double would not match. An aspect is width over height, so the smaller value, 2, is
    // the squarer loop and stays when 3 comes later.
    QMetaObject::invokeMethod(window, "fitLoop", Q_ARG(QVariant, 2.0));
    QMetaObject::invokeMethod(window, "fitLoop", Q_ARG(QVariant, 3.0));
    EXPECT_EQ(window->property("loopAspect").toDouble(), 2.0) << "it never grows";
    QMetaObject::invokeMethod(window, "fitBrand", Q_ARG(QVariant, 1.0));
    EXPECT_EQ(window->property("brandWidth").toDouble(), brandWidth) << "it never shrinks";
    QMetaObject::invokeMethod(window, "fitBrand", Q_ARG(QVariant, brandWidth + 20));
    EXPECT_EQ(window->property("brandWidth").toDouble(), brandWidth + 20);

    const QList<QQuickItem*> bands = items(QStringLiteral("band"));
    const QList<QQuickItem*> panels = items(QStringLiteral("panel"));
    ASSERT_EQ(bands.size(), 2);
    ASSERT_EQ(panels.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // With a band 520 wide and a brand of 100, the panel is 520 - 2 - (16 + 100 + 14) + 6 =
        // 394 wide, and the band is 394 / 2 + 4 = 201 high. The brand here is the widened one,
        // brandWidth + 20, as set just above.
        EXPECT_DOUBLE_EQ(panels[i]->width(), bands[i]->width() - 2 - (16 + brandWidth + 20 + 14) + 6);
        EXPECT_DOUBLE_EQ(bands[i]->height(), std::round(panels[i]->width() / 2.0) + 4);
        EXPECT_DOUBLE_EQ(panels[i]->mapToScene({0, 0}).x(), panels[0]->mapToScene({0, 0}).x())
            << "every panel starts at the same x";
    }
}

// ---- the newsletter sign-up ----

TEST_F(WelcomeWindowTest, AnAcceptedSignUpShowsTheConfirmationAndIsReportedOnce)
{
    site.serve(storePath, "", 503);
    site.serve(signupPath, "{\"message\": \"check_inbox\"}", 202);
    showAndWaitForTheStore();
    // The blanks around the address must be gone from the body sent. The plus sign has to travel
    // as %2B, because a bare plus in form data reads as a space.
    typeAddress(QStringLiteral("  new+reader@example.com "));
    click(item(QStringLiteral("subscribeButton")));
    ASSERT_EVENTUALLY_EQ(window->property("signupState").toString(), QStringLiteral("sent"), 10000);
    EXPECT_EQ(signupRequests(), 1);
    EXPECT_EQ(site.lastBody(signupPath), "email=new%2Breader%40example.com&source=quilvaron_app&newsletter-confirm=");
    // Lower-cased as header names may come in any case. This lowers the method and the path as
    // well, hence "post" in the check.
    const QByteArray head = site.lastHead(signupPath).toLower();
    EXPECT_TRUE(head.startsWith("post /api/newsletter/signup ")) << head.constData();
    EXPECT_TRUE(head.contains("content-type: application/x-www-form-urlencoded"));
    EXPECT_TRUE(head.contains("accept: application/json"));
    EXPECT_EQ(analytics.eventNames().count("newsletter_submitted"), 1);
    EXPECT_FALSE(item(QStringLiteral("entryRow"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("confirmationRow"))->isVisible());

    // The confirmation stays across a close and a later showing.
    window->close();
    // The same window object is shown again, so "sent" is still its state and the form does not
    // come back.
    show();
    EXPECT_EQ(window->property("signupState").toString(), "sent");
    EXPECT_TRUE(item(QStringLiteral("confirmationRow"))->isVisible());
}

// One refused sign-up: the answer's status and body, and the words the window should show for it.
// Status 0 means that no connection can be made at all.
struct RefusalCase {
    const char* name;
    int status;
    const char* body;
    const char* shown;
};

class RefusalTest : public WelcomeWindowTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, ARefusedSignUpShowsTheServersWordsOrTheGenericOnes)
{
    const RefusalCase& c = GetParam();
    site.serve(storePath, "", 503);
    site.serve(signupPath, c.body, c.status);
    showAndWaitForTheStore();
    // Done only after the store was answered, so that just the sign-up meets the closed port.
    if (c.status == 0)
        factory.port = closedPort();
    typeAddress(QStringLiteral("reader@example.com"));
    QMetaObject::invokeMethod(window, "subscribe");
    // Read before the event loop runs again, so the answer cannot have arrived and "sending"
    // cannot be missed.
    EXPECT_EQ(window->property("signupState").toString(), "sending");
    ASSERT_EVENTUALLY_EQ(window->property("signupState").toString(), QStringLiteral("error"), 10000);
    EXPECT_EQ(window->property("signupError").toString(), QString::fromUtf8(c.shown)) << c.name;
    EXPECT_TRUE(item(QStringLiteral("signupError"))->isVisible());
    EXPECT_TRUE(item(QStringLiteral("entryRow"))->isVisible());
    // The address stays in the field, so the reader can try again without typing it anew.
    EXPECT_EQ(item(QStringLiteral("emailField"))->property("text").toString(), "reader@example.com");
    EXPECT_EQ(analytics.eventNames().count("newsletter_submitted"), 0);
}

const char* const generic = "Something went wrong. Please try again in a moment.";

// A non-empty message is shown as it came, even with status 200, because only 202 accepts a
// sign-up. "check_inbox" is the exception: it is a code word and not a sentence, so without 202
// the generic text replaces it.
INSTANTIATE_TEST_SUITE_P(Answers, RefusalTest, ::testing::Values(
    RefusalCase{"the server's message", 400, R"({"message": "That address looks wrong."})", "That address looks wrong."},
    RefusalCase{"an empty message", 400, R"({"message": ""})", generic},
    RefusalCase{"no message", 400, R"({"error": 1})", generic},
    RefusalCase{"not JSON", 400, "<html>bad gateway</html>", generic},
    RefusalCase{"check_inbox without 202", 400, R"({"message": "check_inbox"})", generic},
    RefusalCase{"status 200 is not an acceptance", 200, R"({"message": "ok"})", "ok"},
    RefusalCase{"no connection", 0, "", generic}));

TEST_F(WelcomeWindowTest, ABlankAddressSendsNothingAndASecondTriggerWhileSendingDoesNothing)
{
    site.serve(storePath, "", 503);
    // The held request keeps the window in "sending" for the rest of the test, so the disabled
    // controls can be checked without a race against the answer.
    site.hold(signupPath);
    showAndWaitForTheStore();
    typeAddress(QStringLiteral("   "));
    QMetaObject::invokeMethod(window, "subscribe");
    EXPECT_EQ(window->property("signupState").toString(), "idle");
    QQuickItem* field = item(QStringLiteral("emailField"));
    // A blank address moves the focus to the field. The Return key below depends on that, as it
    // goes to whichever item has the focus.
    ASSERT_EVENTUALLY(field->hasActiveFocus(), 20000);

    typeAddress(QStringLiteral("reader@example.com"));
    QTest::keyClick(window, Qt::Key_Return); // Return in the field signs up too
    ASSERT_EVENTUALLY_EQ(site.requests(signupPath), 1, 10000);
    EXPECT_EQ(signupRequests(), 1);
    EXPECT_EQ(window->property("signupState").toString(), "sending");
    EXPECT_FALSE(field->isEnabled());
    QQuickItem* button = item(QStringLiteral("subscribeButton"));
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->property("text").toString(), QStringLiteral("Sending…"));
    // Calls the function directly, past the disabled button, so the window's own check of its
    // state has to stop it.
    QMetaObject::invokeMethod(window, "subscribe");
    EXPECT_EQ(signupRequests(), 1) << "a request is made at once when it is made at all";
}

// ---- the switches, the check box and the footer ----

TEST_F(WelcomeWindowTest, ARefusedLoginItemSnapsTheSwitchBack)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    QQuickItem* setting = item(QStringLiteral("openAtLoginSwitch"));
    ASSERT_NE(setting, nullptr);
    EXPECT_TRUE(setting->isVisible());
    // The named item holds the label and the switch together; the click has to land on the switch
    // inside it.
    QQuickItem* toggle = childOfType(setting, "QQuickSwitch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_FALSE(toggle->property("checked").toBool());

    quilvaron::services::LoginItemModel::setRegisterFailure(QStringLiteral("Operation not permitted"));
    click(toggle);
    EXPECT_FALSE(bridge.openAtLogin());
    // The click flips the control on screen first, and the bridge's signal then makes it read the
    // refused value back.
    ASSERT_EVENTUALLY(!toggle->property("checked").toBool(), 20000);
    EXPECT_EQ(analytics.events.last().first, "login_item_toggled");
    // The event reports the state that came about, off, and not the one that was asked for.
    EXPECT_EQ(analytics.events.last().second.value("on"), "0");

    quilvaron::services::LoginItemModel::setRegisterFailure(std::nullopt);
    click(toggle);
    EXPECT_TRUE(bridge.openAtLogin());
    ASSERT_EVENTUALLY(toggle->property("checked").toBool(), 20000);

    // A change made elsewhere (the menu) shows at once.
    quilvaron::services::LoginItemModel::reset();
    // Emitted by hand, because the model was changed without going through the bridge. On this
    // signal the switch has to read the value again.
    emit bridge.openAtLoginChanged();
    ASSERT_EVENTUALLY(!toggle->property("checked").toBool(), 20000);
}

TEST_F(WelcomeWindowTest, TheUsageDataSwitchWritesThroughTheBridgeAndHidesWithoutAClient)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    QQuickItem* setting = item(QStringLiteral("usageDataSwitch"));
    ASSERT_NE(setting, nullptr);
    QQuickItem* toggle = childOfType(setting, "QQuickSwitch");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(setting->isVisible());
    EXPECT_TRUE(toggle->property("checked").toBool());
    click(toggle);
    EXPECT_FALSE(analytics.enabled());
    EXPECT_FALSE(toggle->property("checked").toBool());
    // Changes the client directly. Its signal reaches the switch through the bridge, which shows
    // that the click above did not break the binding.
    analytics.setEnabled(true); // the menu's switch
    ASSERT_EVENTUALLY(toggle->property("checked").toBool(), 20000);

    bridge.setAnalytics(nullptr);
    ASSERT_EVENTUALLY(!setting->isVisible(), 20000);
}

// A refusal can also be silent: this client neither changes nor emits enabledChanged. No signal
// will correct the switch then, so it has to return to the bridge's value on its own.
TEST_F(WelcomeWindowTest, ASwitchWhoseOwnerIgnoresTheFlipKeepsShowingItsState)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    QQuickItem* setting = item(QStringLiteral("usageDataSwitch"));
    QQuickItem* toggle = childOfType(setting, "QQuickSwitch");
    ASSERT_NE(toggle, nullptr);
    // A client that refuses every change.
    class Stubborn : public RecordingAnalytics {
    public:
        void setEnabled(bool) override { ++writes; }
    } stubborn;
    bridge.setAnalytics(&stubborn);
    click(toggle);
    EXPECT_EQ(stubborn.writes, 1);
    EXPECT_TRUE(toggle->property("checked").toBool());
    // The stubborn client ends with this function while the window is still open, so the fixture's
    // client is put back first.
    bridge.setAnalytics(&analytics);
}

// Follows the value both ways: the click reaches the settings through the bridge, and a change
// made in the settings returns to the box, also after the click.
TEST_F(WelcomeWindowTest, ShowAtStartupWritesTheSettingAndFollowsIt)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    QQuickItem* box = item(QStringLiteral("atStartup"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->property("checked").toBool());
    click(box);
    EXPECT_FALSE(settings.welcomeAtStartup());
    settings.setWelcomeAtStartup(true); // the menu's "Show Welcome at Startup"
    ASSERT_EVENTUALLY(box->property("checked").toBool(), 20000);
}

TEST_F(WelcomeWindowTest, TheFooterLinksAreTaggedExceptTheSourceRepository)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    LinkCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "open");
    // The catcher keeps the order of the clicks, so index 1 below is the repository link, which
    // must carry no query at all.
    for (const char* label : {"Website", "GitHub", "Privacy"})
        click(item(QStringLiteral("link:") + QLatin1String(label)));
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.opened.size(), 3);
    EXPECT_EQ(catcher.opened[0].toString(),
              "https://localhost/quilvaron/?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome");
    EXPECT_EQ(catcher.opened[1].host(), "github.com");
    EXPECT_FALSE(catcher.opened[1].hasQuery());
    EXPECT_EQ(catcher.opened[2].toString(), "https://localhost/docs/tavromine/legal/privacy-policy/"
                                            "?utm_source=quilvaron&utm_medium=app&utm_campaign=welcome");
}

TEST_F(WelcomeWindowTest, EscapeAndDoneHideTheWindowWhichKeepsItsState)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    ASSERT_TRUE(takeKeyboard());
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_EVENTUALLY(!window->isVisible(), 20000);
    // A QPointer turns null if the window is deleted, so the comparison after the next show() also
    // fails for a window that was made anew.
    QPointer<QQuickWindow> same = window;
    show();
    EXPECT_EQ(window, same.data());
    click(item(QStringLiteral("doneButton")));
    ASSERT_EVENTUALLY(!window->isVisible(), 20000);
    EXPECT_EQ(storeRequests(), 2) << "each showing asks the store again";
}

// ---- the frame and the filled button ----

TEST_F(WelcomeWindowTest, TheWindowIsAlways560WideAndAsTallAsItsPage)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    EXPECT_EQ(window->width(), 560);
    // Equal minimum and maximum sizes keep the user from resizing the window; the height is pinned
    // in the same way below.
    EXPECT_EQ(window->minimumWidth(), 560);
    EXPECT_EQ(window->maximumWidth(), 560);
    EXPECT_EQ(window->title(), "Welcome to quilvaron");
    const int before = window->height();
    EXPECT_EQ(window->minimumHeight(), before);
    EXPECT_EQ(window->maximumHeight(), before);

    // Without a client the usage-data switch goes, and the window shrinks with it.
    bridge.setAnalytics(nullptr);
    // The height must follow the page downwards, and the maximum has to move with it.
    ASSERT_EVENTUALLY(window->height() < before, 20000);
    EXPECT_EQ(window->maximumHeight(), window->height());
}

TEST_F(WelcomeWindowTest, TheFireReachesAroundAndAboveTheButton)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    QQuickItem* button = item(QStringLiteral("subscribeButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->height(), 38);
    QQuickItem* fire = nullptr;
    QQuickItem* face = nullptr;
    // Searches below this button only, since other buttons in the window may have parts with the
    // same names.
    for (QQuickItem* part : itemsUnder(button)) {
        if (part->objectName() == QLatin1String("fire"))
            fire = part;
        if (part->objectName() == QLatin1String("face"))
            face = part;
    }
    ASSERT_NE(fire, nullptr);
    ASSERT_NE(face, nullptr);
    // The margins are multiples of the button's height of 38: one height to the left, right and
    // below, and 2.4 heights above, 2.4 × 38 = 91.2. This gives a width of button + 2 × 38 and a
    // height of 91.2 + 38 + 38 = 167.2. The face property is the button's rectangle as seen from
    // the fire's own corner, hence (38, 91.2).
    EXPECT_DOUBLE_EQ(fire->x(), -38);
    EXPECT_DOUBLE_EQ(fire->y(), -91.2);
    EXPECT_DOUBLE_EQ(fire->width(), button->width() + 76);
    EXPECT_DOUBLE_EQ(fire->height(), 167.2);
    EXPECT_EQ(fire->property("face").toRectF(), QRectF(38, 91.2, button->width(), 38));
    EXPECT_EQ(face->size(), button->size());
    EXPECT_EQ(fire->property("size").toSizeF(), fire->size());
}

TEST_F(WelcomeWindowTest, HoverRaisesTheButtonsHeatAndDisablingLetsItFall)
{
    site.serve(storePath, "", 503);
    // With the answer held back, the button stays disabled long enough for its heat to fall all
    // the way.
    site.hold(signupPath);
    showAndWaitForTheStore();
    QQuickItem* button = item(QStringLiteral("subscribeButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("heat").toDouble(), 0.0);
    // Starts in a far corner, so that the next move really enters the button and the hover begins.
    QTest::mouseMove(window, QPoint(5, window->height() - 5));
    QTest::mouseMove(window, button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
    ASSERT_EVENTUALLY(qFuzzyCompare(button->property("heat").toDouble(), 1.0), 20000);

    // Signing up disables it under the pointer: the fire falls back.
    typeAddress(QStringLiteral("reader@example.com"));
    QMetaObject::invokeMethod(window, "subscribe");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_DOUBLE_EQ(button->opacity(), 0.45);
    // The pointer has not moved, so only the disabling can bring the heat down. A small bound is
    // used because qFuzzyCompare is of no use against zero.
    ASSERT_EVENTUALLY(qAbs(button->property("heat").toDouble()) < 1e-9, 20000);
}

TEST_F(WelcomeWindowTest, TheShadersClockStartsAgainAtEveryShowing)
{
    site.serve(storePath, "", 503);
    showAndWaitForTheStore();
    QQuickItem* button = item(QStringLiteral("subscribeButton"));
    ASSERT_NE(button, nullptr);
    // Lets the clock get clearly past its start, so that the value after the restart can be told
    // from the one at which it stopped.
    ASSERT_EVENTUALLY(button->property("clock").toDouble() > 0.05, 20000);
    auto* animation = button->findChild<QObject*>(QStringLiteral("clockAnimation"));
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->property("running").toBool());
    window->close();
    ASSERT_EVENTUALLY(!animation->property("running").toBool(), 20000);
    const double stopped = button->property("clock").toDouble();
    show();
    ASSERT_EVENTUALLY(animation->property("running").toBool(), 20000);
    // A clock that merely went on would be at or above the stopped value; a lower one shows that
    // it began again.
    EXPECT_LT(button->property("clock").toDouble(), stopped);
}

} // namespace

