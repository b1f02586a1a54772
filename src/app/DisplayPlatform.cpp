#include "DisplayPlatform.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>

namespace quilvaron {
namespace {

const QByteArray offscreen = QByteArrayLiteral("offscreen");

// Set by choosePlatform() when it added the offscreen platform as a fallback.
bool fallbackAdded = false;

} // namespace

void choosePlatform()
{
    QByteArray platforms = qgetenv("QT_QPA_PLATFORM");
    if (platforms.isEmpty()) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            platforms = QByteArrayLiteral("xcb");
        else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            platforms = QByteArrayLiteral("wayland;xcb");
        else
            platforms = offscreen;
    }
    // Qt aborts when none of the listed platforms starts; the offscreen one
    // always does.
    if (!platforms.split(';').contains(offscreen)) {
        platforms += ';' + offscreen;
        fallbackAdded = true;
    }
    qputenv("QT_QPA_PLATFORM", platforms);
}

bool displayReached()
{
    if (!fallbackAdded || QGuiApplication::platformName() != QLatin1String(offscreen))
        return true;
    const QByteArray display = !qEnvironmentVariableIsEmpty("DISPLAY") ? qgetenv("DISPLAY") : qgetenv("WAYLAND_DISPLAY");
    qCritical("quilvaron: cannot open the display \"%s\"", display.constData());
    return false;
}

} // namespace quilvaron
