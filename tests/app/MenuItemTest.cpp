/*
 * Covers the plain MenuItem record: what a fresh one holds, and that copying one also copies the
 * children nested inside it.
 */
#include "MenuItem.h"

#include <gtest/gtest.h>

using quilvaron::MenuItem;

TEST(MenuItem, ADefaultRecordIsAnEnabledUncheckedEmptyAction)
{
    const MenuItem item;
    EXPECT_EQ(item.kind, MenuItem::Action);
    // Pins the numeric values as well as the names, so reordering the enumerators fails here.
    EXPECT_EQ(static_cast<int>(MenuItem::Action), 0);
    EXPECT_EQ(static_cast<int>(MenuItem::Separator), 1);
    EXPECT_EQ(static_cast<int>(MenuItem::Submenu), 2);
    EXPECT_TRUE(item.enabled);
    EXPECT_FALSE(item.checked);
    EXPECT_TRUE(item.title.isEmpty() && item.id.isEmpty() && item.detail.isEmpty() && item.iconBundleId.isEmpty());
    EXPECT_TRUE(item.children.isEmpty());
}

TEST(MenuItem, CopyingASubmenuCopiesItsWholeTree)
{
    MenuItem leaf;
    leaf.title = QStringLiteral("Ring");
    leaf.id = QStringLiteral("viz:ring");
    MenuItem inner;
    inner.kind = MenuItem::Submenu;
    inner.children = {leaf};
    MenuItem separator;
    separator.kind = MenuItem::Separator;
    MenuItem outer;
    outer.kind = MenuItem::Submenu;
    outer.title = QStringLiteral("Look");
    outer.children = {inner, separator};

    MenuItem copy = outer;
    // The edit is made two levels down and after the copy, so a copy that shared its nested
    // children would now read viz:bars.
    outer.children[0].children[0].id = QStringLiteral("viz:bars");
    ASSERT_EQ(copy.children.size(), 2);
    EXPECT_EQ(copy.children[0].children[0].id, "viz:ring");
    EXPECT_EQ(copy.children[1].kind, MenuItem::Separator);
}
