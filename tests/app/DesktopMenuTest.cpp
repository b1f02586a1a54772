// The menu as a user meets it on the test's X display: the program runs in
// this process on the desktop stand-ins, the status item is clicked where
// its animation shows in the menu-bar strip (or the notch panel with a fake
// notch), the menu that opens is read from the screen's own menu windows,
// and rows are chosen with the pointer.
#include "App.h"
#include "AudioController.h"
#include "AudioSource.h"
#include "MacNotchPresenter.h"
#include "QtPrinters.h"
#include "TestEnvironment.h"
#include "WatchedPresenterFactory.h"
#include "appkit/AppKitModel.h"
#include "coreaudio/DevelopmentWorld.h"
#include "coreaudio/HardwareModel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

using namespace quilvaron;
namespace ak = quilvaron::appkit;

namespace {

constexpr int kStripHeight = 24;

QImage screenShot()
{
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

bool coloured(const QColor& c)
{
    return c.hsvSaturation() > 90 && c.value() > 60;
}

// The coloured pixels of a region (the presets are saturated); warm ones have
// a red to yellow hue.
struct Colours {
    int count = 0;
    int warm = 0;
    QRect bounds;
};

Colours colours(const QImage& screen, const QRect& region)
{
    Colours out;
    const QRect area = region.intersected(screen.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = screen.pixelColor(x, y);
            if (!coloured(c))
                continue;
            ++out.count;
            if (c.hsvHue() <= 60 || c.hsvHue() >= 340)
                ++out.warm;
            out.bounds |= QRect(x, y, 1, 1);
        }
    }
    return out;
}

// The share of light pixels (a menu's background) in a region of the screen.
double lightShare(const QImage& screen, const QRect& region)
{
    const QRect area = region.intersected(screen.rect());
    if (area.isEmpty())
        return 0.0;
    int light = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            light += screen.pixelColor(x, y).value() > 160 ? 1 : 0;
    return double(light) / double(area.width() * area.height());
}

// One line per row of a menu on screen, as the model would write it: "-" for
// a separator, "title" then " >" for a submenu, " *" for a check mark and " ~"
// for a disabled row.
QStringList shownRows(const QMenu& menu)
{
    QStringList rows;
    for (const QAction* action : menu.actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            rows << QStringLiteral("-");
            continue;
        }
        QString line = action->text();
        if (action->menu())
            line += QStringLiteral(" >");
        if (action->isChecked())
            line += QStringLiteral(" *");
        if (!action->isEnabled())
            line += QStringLiteral(" ~");
        rows << line;
    }
    return rows;
}

QStringList modelRows(const QList<MenuItem>& items)
{
    QStringList rows;
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Separator) {
            rows << QStringLiteral("-");
            continue;
        }
        QString line = item.title;
        if (!item.detail.isEmpty())
            line += QStringLiteral("   ") + item.detail;
        if (item.kind == MenuItem::Submenu)
            line += QStringLiteral(" >");
        else if (item.checked)
            line += QStringLiteral(" *");
        if (!item.enabled)
            line += QStringLiteral(" ~");
        rows << line;
    }
    return rows;
}

QList<MenuItem> childrenOf(const QList<MenuItem>& items, const QString& title)
{
    for (const MenuItem& item : items)
        if (item.title == title)
            return item.children;
    return {};
}

QAction* rowTitled(const QMenu& menu, const QString& title)
{
    for (QAction* action : menu.actions())
        if (action->text() == title || action->text().startsWith(title + QStringLiteral("   ")))
            return action;
    return nullptr;
}

QMenu* openMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void closeMenus()
{
    while (QWidget* popUp = QApplication::activePopupWidget())
        popUp->close();
}

// What one opening of the menu showed, and where.
struct Opened {
    QStringList rows;
    QStringList modelRows; // of the menu the surface was handed for this opening
    QRect frame;
    QStringList appearanceRows;
    QRect appearanceFrame;
    QRect appearanceRow;
    QImage screen; // while both were open
    int framesDrawnWhileOpen = -1;
};

// Clicks at a point of the screen, in the window that is there, and once the
// menu has popped up opens "Appearance" and chooses the row titled choice in
// it. Returns when the menu has closed. drawnFrame tells the index of the
// frame last drawn, to see that drawing goes on while the menu is open;
// handedOver the menu the surface was last handed.
Opened clickAndChoose(const QPoint& global, Qt::MouseButton button, const QString& choice,
                      const std::function<quint32()>& drawnFrame,
                      const std::function<QList<MenuItem>()>& handedOver)
{
    Opened seen;
    QWindow* window = QGuiApplication::topLevelAt(global);
    EXPECT_NE(window, nullptr) << "a window at " << global.x() << "," << global.y();
    if (!window)
        return seen;

    // The click returns only when the menu has closed, so the menu is
    // answered from the menu's own event loop.
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QMenu* menu = openMenu();
        if (!menu || !menu->isVisible())
            return;
        watch.stop();
        const quint32 frameAtOpening = drawnFrame();
        seen.rows = shownRows(*menu);
        seen.modelRows = modelRows(handedOver());
        seen.frame = menu->geometry();
        QAction* appearance = rowTitled(*menu, QStringLiteral("Appearance"));
        if (!appearance || !appearance->menu())
            return closeMenus();
        seen.appearanceRow = menu->actionGeometry(appearance).translated(seen.frame.topLeft());
        QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(appearance).center());
        QMenu* sub = appearance->menu();
        if (!QTest::qWaitFor([sub] { return sub->isVisible() && openMenu() == sub; }, 5000))
            return closeMenus();
        // The menus are drawn, and the surface goes on drawing, before the screen is taken.
        QTest::qWaitFor([&] { return int(drawnFrame() - frameAtOpening) > 2; }, 5000);
        QCoreApplication::processEvents();
        seen.framesDrawnWhileOpen = int(drawnFrame() - frameAtOpening);
        seen.appearanceRows = shownRows(*sub);
        seen.appearanceFrame = sub->geometry();
        seen.screen = screenShot();
        QAction* chosen = rowTitled(*sub, choice);
        if (!chosen)
            return closeMenus();
        QTest::mouseClick(sub->windowHandle(), Qt::LeftButton, {}, sub->actionGeometry(chosen).center());
    });
    watch.start();
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [] { closeMenus(); });
    safety.start(20000);

    QTest::mouseClick(window, button, {}, window->mapFromGlobal(global));
    QTest::qWaitFor([] { return openMenu() == nullptr; }, 20000);
    return seen;
}

class DesktopMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X display to look at";
        QSettings().clear();
        ak::AppKitModel::reset();
        ak::ApplicationModel::setTerminateHandler([] {});
        MacNotchPresenter::setFakeNotch(false);
        coreaudio::installDevelopmentWorld();
        options.fakeAudio = true;
    }
    void TearDown() override
    {
        closeMenus();
        MacNotchPresenter::setFakeNotch(false);
        ak::AppKitModel::reset();
        coreaudio::HardwareModel::shared().reset();
        QSettings().clear();
    }

    // Waits until the animation shows in region; its coloured pixels then.
    static Colours waitForAnimation(const QRect& region, const std::function<bool(const Colours&)>& done)
    {
        Colours seen;
        QTest::qWaitFor(
            [&] {
                seen = colours(screenShot(), region);
                return done(seen);
            },
            5000);
        return seen;
    }

    App::Options options;
    test::WatchedPresenterFactory surfaces; // the macOS surfaces, watched
};

} // namespace

TEST_F(DesktopMenu, TheStatusItemsMenuOpensBelowTheStripAndChangesTheLook)
{
    App app(options, nullptr, nullptr, &surfaces);
    ASSERT_TRUE(app.start());
    test::WatchedBar* bar = surfaces.bar();
    ASSERT_NE(bar, nullptr);
    const QRect strip(0, 0, screenShot().width(), kStripHeight);
    const Colours playing = waitForAnimation(strip, [](const Colours& c) { return c.count > 50; });
    ASSERT_GT(playing.count, 50) << "the animation shows in the strip";
    EXPECT_LT(playing.warm, playing.count / 10) << "the signature preset is cool";
    const auto drawn = [bar] { return quint32(bar->presents); };
    const auto handedOver = [bar] { return bar->menu; };
    const Opened first =
        clickAndChoose(playing.bounds.center(), Qt::LeftButton, QStringLiteral("Ember"), drawn, handedOver);

    // What the user saw.
    EXPECT_EQ(first.rows, first.modelRows);
    EXPECT_EQ(first.rows.front(), "Source   All system audio >");
    const bool microphone = app.audioControllerObject()->source()->inputEnabled();
    EXPECT_TRUE(first.rows.contains(microphone ? "Include microphone input *" : "Include microphone input"));
    EXPECT_TRUE(first.rows.contains("Show Welcome at Startup *"));
    EXPECT_EQ(first.rows.back(), "Quit quilvaron");
    EXPECT_EQ(first.appearanceRows, modelRows(childrenOf(bar->menu, "Appearance")));
    EXPECT_TRUE(first.appearanceRows.contains("Signature *"));
    EXPECT_TRUE(first.appearanceRows.contains("Bars *"));
    EXPECT_TRUE(first.appearanceRows.contains("Ring"));

    // Where: the menu under the strip, never over it; its submenu beside its row.
    ASSERT_FALSE(first.frame.isNull());
    EXPECT_GE(first.frame.top(), kStripHeight);
    EXPECT_LE(first.frame.top(), kStripHeight + 4);
    EXPECT_TRUE(first.frame.left() <= playing.bounds.center().x() && playing.bounds.center().x() <= first.frame.right())
        << "below the item";
    ASSERT_FALSE(first.appearanceFrame.isNull());
    EXPECT_TRUE(std::abs(first.appearanceFrame.left() - first.frame.right()) <= 8
                || std::abs(first.appearanceFrame.right() - first.frame.left()) <= 8)
        << "beside the menu";
    EXPECT_NEAR(first.appearanceFrame.top(), first.appearanceRow.top(), 8) << "level with its row";
    EXPECT_GE(first.appearanceFrame.top(), kStripHeight);
    ASSERT_FALSE(first.screen.isNull());
    EXPECT_GT(colours(first.screen, strip).count, 50) << "the open menu leaves the strip in view";
    EXPECT_GT(first.framesDrawnWhileOpen, 2) << "the strip goes on drawing while the menu is open";
    EXPECT_GT(lightShare(first.screen, first.frame), 0.8) << "the menu is on the screen";
    EXPECT_GT(lightShare(first.screen, first.appearanceFrame), 0.8) << "and so is its submenu";

    // What it did: the preset is saved and the bars turn warm.
    EXPECT_EQ(QSettings().value("appearance/gradient").toString(), "ember");
    const Colours ember =
        waitForAnimation(strip, [](const Colours& c) { return c.count > 50 && c.warm > c.count / 2; });
    EXPECT_GT(ember.warm, ember.count / 2) << "the strip draws in the ember colours";

    // The next opening shows the new state; choosing "Ring" changes the look:
    // it is saved, and the status item draws the ring, a square picture
    // instead of the wide row of bars.
    const Opened second =
        clickAndChoose(ember.bounds.center(), Qt::LeftButton, QStringLiteral("Ring"), drawn, handedOver);
    EXPECT_TRUE(second.appearanceRows.contains("Ember *"));
    EXPECT_FALSE(second.appearanceRows.contains("Signature *"));
    EXPECT_EQ(QSettings().value("appearance/visualiser").toString(), "ring");
    EXPECT_DOUBLE_EQ(bar->widthPt, bar->heightPt()) << "laid out for the ring";
    const Colours ring = waitForAnimation(strip, [&](const Colours& c) {
        return c.count > 15 && c.bounds.width() < playing.bounds.width() / 2;
    });
    EXPECT_GT(ring.count, 15);
    EXPECT_LT(ring.bounds.width(), playing.bounds.width() / 2) << "narrower than the bars";
    EXPECT_LT(ring.bounds.width(), ring.bounds.height() * 2) << "about as wide as it is high";
}

TEST_F(DesktopMenu, TheNotchPanelsMenuOpensFromItsBottomEdgeAndChangesTheLook)
{
    options.fakeNotch = true;
    App app(options, nullptr, nullptr, &surfaces);
    ASSERT_TRUE(app.start());
    test::WatchedPanel* panel = surfaces.panel();
    ASSERT_NE(panel, nullptr);
    const int centre = screenShot().width() / 2;
    const QRect top(centre - 200, 0, 400, 120);
    const Colours playing = waitForAnimation(top, [](const Colours& c) { return c.count > 50; });
    ASSERT_GT(playing.count, 50) << "the animation shows in the panel";
    const Opened opened =
        clickAndChoose(playing.bounds.center(), Qt::RightButton, QStringLiteral("Ring"),
                       [panel] { return quint32(panel->presents); }, [panel] { return panel->menu; });
    EXPECT_GT(opened.framesDrawnWhileOpen, 2) << "the panel goes on drawing while its menu is open";

    EXPECT_EQ(opened.rows, opened.modelRows);
    EXPECT_TRUE(opened.appearanceRows.contains("Draw in the notch *"));
    EXPECT_TRUE(opened.appearanceRows.contains("Hide notch panel when silent *"));
    ASSERT_FALSE(opened.frame.isNull());
    EXPECT_NEAR(opened.frame.left(), centre, 120) << "from the middle of the panel";
    EXPECT_GE(opened.frame.top(), kStripHeight);
    EXPECT_EQ(QSettings().value("appearance/visualiser").toString(), "ring");
    EXPECT_DOUBLE_EQ(panel->widthPt, panel->heightPt()) << "laid out for the ring, which is square";
    EXPECT_GT(waitForAnimation(top, [](const Colours& c) { return c.count > 15; }).count, 15)
        << "the panel goes on drawing";
}
