#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

namespace quilvaron::test {

// The top-level window with this title, as a user finds it; null when none.
inline QWidget* topLevelWindowTitled(const QString& title)
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->windowTitle() == title)
            return widget;
    return nullptr;
}

} // namespace quilvaron::test
