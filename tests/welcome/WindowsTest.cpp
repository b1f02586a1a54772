// The QML windows in process: the module loads from the resources, the
// marks resolve inside the splash without an import of the module, the
// splash's behaviour, and the step from the splash to the welcome window on
// a first and a later run.
#include "RecordingAnalytics.h"
#include "Eventually.h"
#include "Settings.h"
#include "WelcomeBridge.h"
#include "Windows.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using quilvaron::Settings;
using quilvaron::WelcomeBridge;
using quilvaron::Windows;

namespace {

// Gtest builds a new fixture for each test, so no window, bridge or recorded event passes from one
// test to the next. What can pass on is the stored settings and the process-wide application
// version, which is why SetUp sets these again before a test touches the windows.
class WindowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The splash shows this version with a "v" in front; the version test looks for exactly
        // "v0.3.0", so the two must change together.
        QCoreApplication::setApplicationVersion(QStringLiteral("0.3.0"));
        // Some tests switch this off, and a stored value would otherwise decide whether a later
        // test's splash leads to the welcome window.
        settings.setWelcomeAtStartup(true);
        bridge.setAnalytics(&analytics);
        // Every test starts as a first run.
        QSettings(QStringLiteral("Veltragonics"), kApplication).remove(QStringLiteral("app/welcomeShown"));
    }

    // The splash as the menu shows it: until clicked.
    QQuickWindow* showMenuSplash()
    {
        // The argument arrives in the splash's dwellMs property: 0 here, while launch(true) leaves
        // 4000 there.
        windows->showSplash(0);
        return windows->splashWindow();
    }

    // Searches the QObject tree below root, at any depth, and returns the first match or nullptr.
    // A type defined in a QML file gets a class name with a generated suffix, such as
    // QuilvaronMark_QMLTYPE_7, so only the start of the name can be compared.
    static QQuickItem* findByType(QObject* root, const char* typePrefix)
    {
        for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
            if (QByteArray(item->metaObject()->className()).startsWith(typePrefix))
                return item;
        }
        return nullptr;
    }

    // Leaves the splash as a click does and waits until it has closed.
    static void dismissAndWaitForClose(QQuickWindow* splash)
    {
        // dismiss is reached by name through the meta-object, so a renamed function is not caught
        // by the compiler; the splash would stay visible and the wait below would run out.
        QMetaObject::invokeMethod(splash, "dismiss");
        ASSERT_EVENTUALLY(!splash->isVisible(), 20000);
    }

    // The modes of the welcome window's showings, as the analytics client heard them.
    QStringList shownModes() const
    {
        // Keeps the order in which the events came. An event without a mode adds an empty string
        // instead of being skipped, so it still makes a comparison with the expected list fail.
        QStringList modes;
        for (const auto& [name, segmentation] : analytics.events) {
            if (name == QLatin1String("welcome_shown"))
                modes << segmentation.value(QStringLiteral("mode")).toString();
        }
        return modes;
    }

    // Settings and the removal in SetUp must use this same name, or the removal would clear a
    // different store from the one the tests read. It also keeps the test's values apart from
    // those of other applications.
    static inline const QString kApplication = QStringLiteral("quilvaron-windows-test");
    // The order of these members matters: they are destroyed in reverse, so windows goes first,
    // while the bridge and settings it was given still exist, and the bridge goes before the
    // analytics it points to.
    Settings settings{nullptr, kApplication};
    RecordingAnalytics analytics;
    WelcomeBridge bridge;
    // Made before each test's settings are in place; it reads them only when used.
    std::unique_ptr<Windows> windows =
        std::make_unique<Windows>(bridge, settings, [] { return QStringLiteral("Capture: probing"); });
};

TEST_F(WindowsTest, TheSplashLoadsFromTheResourcesWithItsMarks)
{
    QQuickWindow* splash = showMenuSplash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(640, 480));
    EXPECT_EQ(splash->property("dwellMs").toInt(), 0);
    // Window types share bits: SplashScreen is 0xf and a plain Window 0x1. A test for a nonzero
    // result would therefore accept other types, so the masked value is compared with the whole
    // pattern. Further flags on the window are allowed.
    EXPECT_EQ(splash->flags() & (Qt::SplashScreen | Qt::FramelessWindowHint), Qt::SplashScreen | Qt::FramelessWindowHint);
    for (const char* type : {"QuilvaronMark", "QuilvaronLogotype", "VeltragonicsWordmark"})
        EXPECT_NE(findByType(splash, type), nullptr) << type << " resolves without an import";
    // The fade takes 220 ms of animation, which a loaded machine may stretch.
    ASSERT_EVENTUALLY(qFuzzyCompare(splash->opacity(), 1.0), 10000);
    dismissAndWaitForClose(splash);
}

TEST_F(WindowsTest, TheSplashShowsTheVersionUnderTheLogotype)
{
    QQuickWindow* splash = showMenuSplash();
    ASSERT_NE(splash, nullptr);
    QQuickItem* version = nullptr;
    for (QQuickItem* item : splash->findChildren<QQuickItem*>()) {
        if (item->property("text").toString() == QLatin1String("v0.3.0"))
            version = item;
    }
    ASSERT_NE(version, nullptr) << "the letter v directly followed by the version";
    QQuickItem* logotype = findByType(splash, "QuilvaronLogotype");
    ASSERT_NE(logotype, nullptr);
    // Both boxes are mapped to scene coordinates, since x and y of items with different parents
    // cannot be compared directly.
    const QRectF versionBox = version->mapRectToScene(QRectF(0, 0, version->width(), version->height()));
    const QRectF logoBox = logotype->mapRectToScene(QRectF(0, 0, logotype->width(), logotype->height()));
    EXPECT_NEAR(versionBox.right(), logoBox.right(), 0.01) << "flush with the logotype's right edge";
    // Scene y grows downwards, so a larger top means that the version lies below the logotype.
    EXPECT_GT(versionBox.top(), logoBox.bottom());
    // QFont gives a pixelSize of -1 when the size was set in points, so this also requires a size
    // set in pixels.
    EXPECT_EQ(version->property("font").value<QFont>().pixelSize(), 11);
    dismissAndWaitForClose(splash);
}

TEST_F(WindowsTest, AClickInACutCornerDismissesTheSplash)
{
    QQuickWindow* splash = showMenuSplash();
    ASSERT_NE(splash, nullptr);
    // The click is sent to the window itself, so the window has to be on screen first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(splash));
    QTest::mouseClick(splash, Qt::LeftButton, {}, QPoint(1, 1));
    ASSERT_EVENTUALLY(!splash->isVisible(), 20000);
    // The window is hidden only once it has faded out completely, so a later showing starts from
    // opacity 0.
    EXPECT_EQ(splash->opacity(), 0.0);
}

TEST_F(WindowsTest, TheSplashIsMadeOnceAndShownAgain)
{
    QQuickWindow* first = showMenuSplash();
    ASSERT_NE(first, nullptr);
    dismissAndWaitForClose(first);
    windows->showSplash(0);
    EXPECT_EQ(windows->splashWindow(), first);
    EXPECT_TRUE(first->isVisible());
    dismissAndWaitForClose(first);
}

// A hidden window holds no scene graph or graphics context for the rest of
// the run, and the next showing draws again: the splash as it closes itself,
// the welcome window as its "Done" button closes it.
TEST_F(WindowsTest, AHiddenWindowGivesBackItsSceneGraphAndDrawsWhenShownAgain)
{
    // One row per window, so that both go through the same steps. show is called twice per row and
    // must return the same window each time; hide only has to start the closing, as the loop waits
    // for the end.
    struct Case {
        const char* name;
        std::function<QQuickWindow*()> show;
        std::function<void(QQuickWindow*)> hide;
    };
    const Case cases[] = {
        {"splash",
         [this] {
             windows->showSplash(0);
             return windows->splashWindow();
         },
         [](QQuickWindow* window) { dismissAndWaitForClose(window); }},
        {"welcome",
         [this] {
             windows->showWelcome(QStringLiteral("menu"));
             return windows->welcomeWindow();
         },
         [](QQuickWindow* window) { window->close(); }},
    };
    for (const Case& window : cases) {
        SCOPED_TRACE(window.name);
        QQuickWindow* shown = window.show();
        ASSERT_NE(shown, nullptr);
        // The scene graph comes into being with the first rendering, some time after show returns.
        // Without this wait the window could be hidden before there is anything to give back.
        ASSERT_EVENTUALLY(shown->isSceneGraphInitialized(), 20000);
        // The spy must be in place before the window is hidden, or the signal could be missed.
        QSignalSpy invalidated(shown, &QQuickWindow::sceneGraphInvalidated);
        window.hide(shown);
        ASSERT_EVENTUALLY(!shown->isVisible(), 20000);
        // Qt by default lets a hidden window keep its scene graph, so hiding alone does not prove
        // the release; the signal does.
        ASSERT_EVENTUALLY(invalidated.count() == 1, 20000);
        EXPECT_FALSE(shown->isSceneGraphInitialized());

        // Made only now, so that frames of the first showing do not count as drawing again.
        QSignalSpy drawn(shown, &QQuickWindow::frameSwapped);
        EXPECT_EQ(window.show(), shown) << "the window is kept, not made again";
        ASSERT_EVENTUALLY(drawn.count() > 0, 20000);
        EXPECT_TRUE(shown->isSceneGraphInitialized());
        window.hide(shown);
        ASSERT_EVENTUALLY(!shown->isVisible(), 20000);
    }
}

TEST_F(WindowsTest, AnAppearanceWhileLeavingStillEndsInTheClose)
{
    QQuickWindow* splash = showMenuSplash();
    ASSERT_NE(splash, nullptr);
    // Connected after the splash is shown, so that showing is not counted. One change means hidden
    // once; a hide followed by a new showing and another hide would give three.
    QSignalSpy visibility(splash, &QWindow::visibleChanged);
    QMetaObject::invokeMethod(splash, "dismiss");
    // Comes while the splash is still fading out: it is visible, but its close is already under
    // way.
    windows->showSplash(0);
    ASSERT_EVENTUALLY(!splash->isVisible(), 20000);
    EXPECT_EQ(visibility.count(), 1) << "the pending close still hides it";
}

TEST_F(WindowsTest, TheFirstRunLeadsFromTheSplashIntoTheWelcomeWindow)
{
    ASSERT_FALSE(settings.welcomeShown());
    EXPECT_TRUE(windows->launch(true));
    QQuickWindow* splash = windows->splashWindow();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->property("dwellMs").toInt(), 4000);
    // The welcome window is not made ahead of time; it exists only after the splash has closed.
    EXPECT_EQ(windows->welcomeWindow(), nullptr);
    dismissAndWaitForClose(splash);
    // Checked without a further wait, so the welcome window has to open together with the splash's
    // close, not at some later time.
    ASSERT_NE(windows->welcomeWindow(), nullptr);
    EXPECT_TRUE(windows->welcomeWindow()->isVisible());
    EXPECT_EQ(windows->welcomeWindow()->title(), "Welcome to quilvaron");
    EXPECT_TRUE(settings.welcomeShown());
    // This text comes from the function handed to Windows in the fixture, which shows that the
    // status reaches the bridge when the window opens.
    EXPECT_EQ(bridge.captureStatus(), "Capture: probing");
    // The mode is first_run because welcomeShown was still false when the splash closed; the
    // showing itself then sets it.
    EXPECT_EQ(shownModes(), QStringList{"first_run"});
}

TEST_F(WindowsTest, ALaterRunAlsoOpensTheWelcomeWindowAndEverySplashLeadsThere)
{
    // Marks the first run as past, so the showings below are reported as startup and not as
    // first_run.
    settings.setWelcomeShown();
    windows->launch(true);
    dismissAndWaitForClose(windows->splashWindow());
    QQuickWindow* welcome = windows->welcomeWindow();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    welcome->close();
    EXPECT_FALSE(welcome->isVisible());

    // The menu's splash leads there again, into the same window.
    windows->showSplash(0);
    dismissAndWaitForClose(windows->splashWindow());
    EXPECT_EQ(windows->welcomeWindow(), welcome);
    EXPECT_TRUE(welcome->isVisible());

    // Once the setting is off, a splash leads nowhere.
    welcome->close();
    settings.setWelcomeAtStartup(false);
    windows->showSplash(0);
    dismissAndWaitForClose(windows->splashWindow());
    EXPECT_FALSE(welcome->isVisible());
    // Three splashes were closed but only two led on. The one opened by showSplash also counts as
    // startup, since the mode menu belongs to a direct showWelcome.
    EXPECT_EQ(shownModes(), (QStringList{"startup", "startup"}));
}

// The counterpart of the test above: the setting at launch holds for the whole run, so turning it
// on later opens nothing. For a splash to lead on, the setting must be on at launch and still be
// on for that splash.
TEST_F(WindowsTest, WithTheSettingOffAtLaunchNoSplashOfTheRunLeadsIntoTheWelcomeWindow)
{
    settings.setWelcomeAtStartup(false);
    windows->launch(true);
    dismissAndWaitForClose(windows->splashWindow());
    settings.setWelcomeAtStartup(true);
    windows->showSplash(0);
    dismissAndWaitForClose(windows->splashWindow());
    EXPECT_EQ(windows->welcomeWindow(), nullptr);
    EXPECT_FALSE(settings.welcomeShown());
}

TEST_F(WindowsTest, WithoutALaunchSplashNothingIsShown)
{
    // launch returns true here as it does with a splash, so the result does not tell whether a
    // splash was shown.
    EXPECT_TRUE(windows->launch(false)) << "the menu's splash is still answered";
    EXPECT_EQ(windows->splashWindow(), nullptr);
    EXPECT_EQ(windows->welcomeWindow(), nullptr);
}

TEST_F(WindowsTest, TheWelcomeWindowFromTheMenuIsRaisedAgainNotMadeTwice)
{
    windows->showWelcome(QStringLiteral("menu"));
    QQuickWindow* welcome = windows->welcomeWindow();
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->isVisible());
    // Connected after the first showing, so the single signal expected below belongs to the second
    // one.
    QSignalSpy loginRead(&bridge, &WelcomeBridge::openAtLoginChanged);
    windows->showWelcome(QStringLiteral("menu"));
    EXPECT_EQ(windows->welcomeWindow(), welcome);
    EXPECT_EQ(loginRead.count(), 1) << "the login item is read afresh at every showing";
    EXPECT_FALSE(settings.welcomeShown()) << "a showing from the menu does not count as the first";
    EXPECT_EQ(shownModes(), (QStringList{"menu", "menu"})) << "every showing is reported, also of an open window";
}

TEST_F(WindowsTest, TheWelcomeWindowIsDeletedWhenTheApplicationIsAboutToQuit)
{
    windows->showWelcome(QStringLiteral("menu"));
    // A QPointer turns null when its object is deleted; a raw pointer would dangle and could not
    // be checked.
    QPointer<QQuickWindow> welcome = windows->welcomeWindow();
    ASSERT_FALSE(welcome.isNull());
    // aboutToQuit is a private signal that code outside QCoreApplication cannot emit directly, so
    // it is invoked by name. The check follows with no turn of the event loop between, so the
    // window must be deleted at once, not by deleteLater.
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit");
    EXPECT_TRUE(welcome.isNull());
}

// type serves as the QML file's base name and as the test's name, so it may hold only characters
// gtest accepts there. width and height are both the expected item size and the expected view box.
struct MarkCase {
    const char* type;
    double width;
    double height;
};

class MarkTest : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkTest, AnUnsizedMarkIsAsLargeAsItsBoxAndTakesItsColour)
{
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/quilvaron/qml/%1.qml").arg(GetParam().type)));
    // The caller owns what create returns. Declared after the engine, the mark is destroyed before
    // it.
    std::unique_ptr<QObject> mark(component.create());
    ASSERT_NE(mark, nullptr) << component.errorString().toStdString();
    auto* item = qobject_cast<QQuickItem*>(mark.get());
    ASSERT_NE(item, nullptr);
    EXPECT_DOUBLE_EQ(item->width(), GetParam().width);
    EXPECT_DOUBLE_EQ(item->height(), GetParam().height);
    EXPECT_DOUBLE_EQ(item->property("viewWidth").toDouble(), GetParam().width);
    EXPECT_DOUBLE_EQ(item->property("viewHeight").toDouble(), GetParam().height);
    item->setProperty("color", QColor("#267ac8"));
    // Every path follows the item's colour.
    int paths = 0;
    for (QObject* child : item->findChildren<QObject*>()) {
        if (QByteArray(child->metaObject()->className()).startsWith("QQuickShapePath")) {
            ++paths;
            EXPECT_EQ(child->property("fillColor").value<QColor>(), QColor("#267ac8"));
            EXPECT_EQ(child->property("strokeColor").value<QColor>().alpha(), 0);
        }
    }
    // Guards the loop above: if no child matched the class name, its checks would never run and
    // the test would pass without testing a colour.
    EXPECT_GT(paths, 0);
}

INSTANTIATE_TEST_SUITE_P(Marks, MarkTest,
                         ::testing::Values(MarkCase{"QuilvaronMark", 986, 965}, MarkCase{"QuilvaronLogotype", 826, 150.5},
                                           MarkCase{"VeltragonicsWordmark", 66, 26}),
                         [](const auto& info) { return std::string(info.param.type); });

TEST(QmlModule, TheQmldirFilesHoldTheirLines)
{
    QFile module(QStringLiteral(":/qt/qml/quilvaron/qmldir"));
    ASSERT_TRUE(module.open(QIODevice::ReadOnly));
    // Blank lines are dropped, but the order of the others counts in the comparison.
    const QStringList lines = QString::fromUtf8(module.readAll()).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines, (QStringList{"module quilvaron", "typeinfo quilvaron.qmltypes", "prefer :/qt/qml/quilvaron/",
                                  "Splash 1.0 qml/Splash.qml", "Welcome 1.0 qml/Welcome.qml",
                                  "PlatformMarks 1.0 qml/PlatformMarks.qml",
                                  "VeltragonicsWordmark 1.0 qml/VeltragonicsWordmark.qml",
                                  "QuilvaronMark 1.0 qml/QuilvaronMark.qml",
                                  "QuilvaronLogotype 1.0 qml/QuilvaronLogotype.qml", "depends QtQuick"}));
    QFile folder(QStringLiteral(":/qt/qml/quilvaron/qml/qmldir"));
    ASSERT_TRUE(folder.open(QIODevice::ReadOnly));
    // The newline in the expected text makes the first line match as a whole, not just as the
    // start of a longer path.
    EXPECT_TRUE(folder.readAll().startsWith("prefer :/qt/qml/quilvaron/\n"));
}

TEST(QmlModule, TheModuleIsRegisteredAndItsResourcesAreBundled)
{
    QQmlEngine engine;
    // The engine looks for a module in a folder of its name below each import path, so "import
    // quilvaron" leads to qrc:/qt/qml/quilvaron and its qmldir.
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import quilvaron 1.0\nQuilvaronMark {}\n", QUrl());
    std::unique_ptr<QObject> mark(component.create());
    EXPECT_NE(mark, nullptr) << component.errorString().toStdString();

    for (const char* path : {":/icons/splash.jpg", ":/icons/quilvaron.svg"})
        EXPECT_TRUE(QFile::exists(QString::fromLatin1(path))) << path;
    const QImage picture(QStringLiteral(":/icons/splash.jpg"));
    // An image that cannot be decoded is null and has size 0x0, so this also proves that the JPEG
    // can be read, beyond the file being there.
    EXPECT_EQ(picture.size(), QSize(1448, 1086));
    EXPECT_FALSE(QDir(QStringLiteral(":/fonts")).entryList({QStringLiteral("*.ttf")}).isEmpty());
}

} // namespace
