/*
 * Answers questions about the running process through one shared object that stores nothing
 * itself: each call asks the application state, the system or Qt.
 */
#include "appkit/NSProcessInfo.h"

#include "appkit/ApplicationState.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <unistd.h>

namespace quilvaron::appkit {

std::shared_ptr<NSProcessInfo> NSProcessInfo::processInfo()
{
    static const auto info = std::make_shared<NSProcessInfo>();
    return info;
}

bool NSProcessInfo::isLowPowerModeEnabled() const
{
    return ApplicationState::current().lowPowerMode;
}

int NSProcessInfo::processIdentifier() const
{
    return int(::getpid());
}

QString NSProcessInfo::processName() const
{
    // Any extension stays in the name: /opt/a/tool.bin gives tool.bin.
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

} // namespace quilvaron::appkit
