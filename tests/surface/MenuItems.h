/*
 * Builds menu rows inline for tests: each helper fills in a default MenuItem, and action() leaves
 * kind at its default, which the menu tests expect to be an ordinary row.
 */
#pragma once

#include "MenuItem.h"

#include <QList>

namespace quilvaron::test {

inline MenuItem action(const QString& title, const QString& id)
{
    MenuItem item;
    item.title = title;
    item.id = id;
    return item;
}

inline MenuItem submenu(const QString& title, const QList<MenuItem>& children)
{
    MenuItem item;
    item.kind = MenuItem::Submenu;
    item.title = title;
    item.children = children;
    return item;
}

inline MenuItem separator()
{
    MenuItem item;
    item.kind = MenuItem::Separator;
    return item;
}

} // namespace quilvaron::test
