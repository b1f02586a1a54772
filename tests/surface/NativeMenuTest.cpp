/*
 * Checks how a list of MenuItem values becomes an AppKit menu and how application icons are found
 * for its rows. The fixture builds a menu with one Target that serves both as receiver of chosen
 * rows and as menu delegate, so tests compare pointers for the wiring and read the collected ids
 * for the behaviour. To choose a row, a test first installs a tracker that names it and then pops
 * the menu up. Running applications must be registered before the icon that needs them is asked
 * for.
 */
#include "MenuItems.h"
#include "NativeMenu.h"
#include "SurfaceFixture.h"

namespace quilvaron::test {
namespace {

using namespace quilvaron::appkit;

class Target : public NSObject, public NSMenuDelegate {
public:
    // A row without an id is recorded as "(none)" rather than dropped, so an empty list proves
    // that no action arrived at all.
    void chosen(const std::shared_ptr<NSMenuItem>& item) { ids << menuItemId(item).value_or("(none)"); }
    QStringList ids;
};

class NativeMenuTest : public SurfaceTest {
protected:
    std::shared_ptr<NSMenu> build(const QList<MenuItem>& items)
    {
        return buildNSMenu(items, target, SEL(&Target::chosen), target);
    }

    static void addRunning(const QString& bundleId, const QImage& icon, int pid)
    {
        WorkspaceModel::addRunningApplication({bundleId, bundleId, icon, pid});
    }

    std::shared_ptr<Target> target = std::make_shared<Target>();
};

TEST_F(NativeMenuTest, AnEmptyListGivesAnEmptyMenuTitledQuilvaron)
{
    const auto menu = build({});
    EXPECT_EQ(menu->title(), "quilvaron");
    EXPECT_EQ(menu->numberOfItems(), 0);
    EXPECT_FALSE(menu->autoenablesItems());
    EXPECT_EQ(menu->delegate(), target);
}

TEST_F(NativeMenuTest, SeparatorsSubmenusAndActionRowsKeepTheirOrderAndNesting)
{
    const auto menu = build({separator(), submenu("Look", {action("Bars", "viz:bars"), action("Ring", "viz:ring")}),
                             action("Quit", "quit")});
    ASSERT_EQ(menu->numberOfItems(), 3);
    EXPECT_TRUE(menu->itemAtIndex(0)->isSeparatorItem());

    const auto look = menu->itemAtIndex(1);
    EXPECT_EQ(look->title(), "Look");
    ASSERT_TRUE(look->submenu());
    // A row that opens a submenu carries no target, action or represented object, so it has no id
    // to report.
    EXPECT_FALSE(look->target());
    EXPECT_FALSE(look->action());
    EXPECT_FALSE(look->representedObject());
    // The nested menu gets the same settings as the root, auto-enabling off and the same delegate,
    // but takes its title from its parent row.
    const auto sub = look->submenu();
    EXPECT_EQ(sub->title(), "Look");
    EXPECT_FALSE(sub->autoenablesItems());
    EXPECT_EQ(sub->delegate(), target);
    ASSERT_EQ(sub->numberOfItems(), 2);
    EXPECT_EQ(sub->itemAtIndex(1)->title(), "Ring");
    EXPECT_EQ(menuItemId(sub->itemAtIndex(1)), "viz:ring");

    const auto quit = menu->itemAtIndex(2);
    EXPECT_EQ(quit->target(), target);
    EXPECT_EQ(quit->action(), SEL(&Target::chosen));
    EXPECT_EQ(menuItemId(quit), "quit");
    EXPECT_TRUE(quit->keyEquivalent().isEmpty());
    EXPECT_TRUE(menu->isItemEnabled(*quit));
}

TEST_F(NativeMenuTest, ChosenRowsReportTheirIdsToTheTarget)
{
    const auto menu = build({submenu("Look", {action("Ring", "viz:ring")}), action("Quit", "quit")});
    // The tracker plays the user: the row it returns is the one chosen. The first one picks a row
    // inside the submenu, which shows that nested rows are wired to the same target as top-level
    // ones.
    EventModel::setMenuTracker([](const std::shared_ptr<NSMenu>& m) { return m->itemAtIndex(0)->submenu()->itemAtIndex(0); });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    EventModel::setMenuTracker([](const std::shared_ptr<NSMenu>& m) { return m->itemAtIndex(1); });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    EXPECT_EQ(target->ids, (QStringList{"viz:ring", "quit"}));
}

TEST_F(NativeMenuTest, OnlyActionRowsCarryACheckMark)
{
    MenuItem checkedAction = action("Bars", "viz:bars");
    checkedAction.checked = true;
    // The flag is set on a submenu row on purpose: its state still comes out as off.
    MenuItem checkedSubmenu = submenu("Look", {action("Ring", "viz:ring")});
    checkedSubmenu.checked = true;
    const auto menu = build({checkedAction, action("Ring", "viz:ring"), checkedSubmenu});
    EXPECT_EQ(menu->itemAtIndex(0)->state(), NSControlStateValueOn);
    EXPECT_EQ(menu->itemAtIndex(1)->state(), NSControlStateValueOff);
    EXPECT_EQ(menu->itemAtIndex(2)->state(), NSControlStateValueOff);
}

TEST_F(NativeMenuTest, AValueOutsideTheThreeKindsIsAnActionRow)
{
    MenuItem odd = action("Odd", "odd");
    // The builder must fall back to an ordinary row for a kind it does not know, keeping the id.
    odd.kind = MenuItem::Kind(7);
    const auto menu = build({odd});
    ASSERT_EQ(menu->numberOfItems(), 1);
    EXPECT_FALSE(menu->itemAtIndex(0)->hasSubmenu());
    EXPECT_EQ(menuItemId(menu->itemAtIndex(0)), "odd");
}

TEST_F(NativeMenuTest, ADetailFollowsTheTitleAfterThreeSpacesInTheSmallGreyMenuFont)
{
    MenuItem row = action("Speakers", "source:speakers");
    row.detail = "output";
    const auto item = build({row})->itemAtIndex(0);
    EXPECT_EQ(item->title(), "Speakers");
    const auto title = item->attributedTitle();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), "Speakers   output");

    // The string has 17 characters: "Speakers" fills 0 to 7 with no attributes of its own, and the
    // three spaces plus "output" make one run of 9 starting at 8.
    NSRange titleRun;
    EXPECT_TRUE(title->attributesAtIndex(0, &titleRun).empty());
    EXPECT_EQ(titleRun, NSMakeRange(0, 8));
    NSRange detailRun;
    const NSAttributes detail = title->attributesAtIndex(8, &detailRun);
    EXPECT_EQ(detailRun, NSMakeRange(8, 9));
    EXPECT_EQ(detail.at(NSForegroundColorAttributeName), NSColor::secondaryLabelColor());
    const auto font = std::dynamic_pointer_cast<NSFont>(detail.at(NSFontAttributeName));
    ASSERT_TRUE(font);
    EXPECT_EQ(font->pointSize(), NSFont::smallSystemFontSize());

    EXPECT_FALSE(build({action("Plain", "plain")})->itemAtIndex(0)->attributedTitle());
}

TEST_F(NativeMenuTest, ADisabledRowWithAnIconAndNoIdIsGreyedWithItsIconAndCannotBeChosen)
{
    addRunning("com.example.player", solid(64, 64, Qt::red), 501);
    MenuItem row = action("Player", QString());
    row.enabled = false;
    row.iconBundleId = "com.example.player";
    const auto menu = build({row});
    const auto item = menu->itemAtIndex(0);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_FALSE(menu->isItemEnabled(*item));
    ASSERT_TRUE(item->image());
    EXPECT_EQ(item->image()->size(), NSMakeSize(16, 16));

    // The tracker insists on the disabled row. Had its action been sent, chosen() would have added
    // an entry even without an id, so an empty list means it was held back.
    EventModel::setMenuTracker([item](const auto&) { return item; });
    NSMenu::popUpContextMenu(menu, nullptr, nullptr);
    EXPECT_TRUE(target->ids.isEmpty());
}

TEST_F(NativeMenuTest, AnIconIsACopyOfTheFirstMatchingRunningApplicationsIconAtTheAskedSize)
{
    addRunning("com.example.player", QImage(), 501); // no icon: passed over
    addRunning("com.example.player", solid(32, 32, Qt::green), 502);
    addRunning("com.example.player", solid(32, 32, Qt::blue), 503);
    const auto icon = appIconForBundle("com.example.player", 16.0);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->size(), NSMakeSize(16, 16));
    EXPECT_EQ(icon->qImage().pixelColor(0, 0), QColor(Qt::green));
    // Asking for 16 points must not resize the application's own image: the lookup hands out a
    // separate object and the original stays 32 x 32.
    const auto original = NSRunningApplication::runningApplicationWithProcessIdentifier(502)->icon();
    EXPECT_NE(icon, original);
    EXPECT_EQ(original->size(), NSMakeSize(32, 32));
}

TEST_F(NativeMenuTest, NoIconForAnEmptyUnknownOrDifferentlyCasedBundleIdentifier)
{
    addRunning("com.example.Player", solid(32, 32, Qt::green), 501);
    addRunning("com.example.silent", QImage(), 502);
    // A null id, a wrong case, an application without an image and an unknown one all give no
    // icon; the exact spelling afterwards shows that the lookup itself works.
    for (const QString& id : {QString(), QStringLiteral("com.example.player"), QStringLiteral("com.example.silent"),
                             QStringLiteral("com.example.absent")})
        EXPECT_FALSE(appIconForBundle(id, 16.0)) << id.toStdString();
    EXPECT_TRUE(appIconForBundle("com.example.Player", 16.0));

    MenuItem row = action("Absent", "a");
    row.iconBundleId = "com.example.absent";
    EXPECT_FALSE(build({row})->itemAtIndex(0)->image());
}

TEST_F(NativeMenuTest, TheDelegateMayBeNone)
{
    // Built directly because build() always passes the target as delegate; a null delegate must
    // carry through to the nested menu too.
    const auto menu = buildNSMenu({submenu("Look", {action("Ring", "viz:ring")})}, target, SEL(&Target::chosen), nullptr);
    EXPECT_FALSE(menu->delegate());
    EXPECT_FALSE(menu->itemAtIndex(0)->submenu()->delegate());
}

} // namespace
} // namespace quilvaron::test
