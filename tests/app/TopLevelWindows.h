#pragma once

#include "DebugHud.h"
#include "VisualiserControls.h"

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

// The controller's settings window and its tuning panel; null when none was made.
inline QWidget* settingsWindow()
{
    return topLevelWindowTitled(QStringLiteral("quilvaron settings"));
}

inline VisualiserControls* settingsPanel()
{
    QWidget* window = settingsWindow();
    return window ? window->findChild<VisualiserControls*>() : nullptr;
}

// The diagnostics window; null when none is open.
inline DebugHud* diagnosticsWindow()
{
    return dynamic_cast<DebugHud*>(topLevelWindowTitled(QStringLiteral("quilvaron \u2014 debug")));
}

} // namespace quilvaron::test
