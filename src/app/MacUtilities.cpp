/*
 * Free functions that hand small jobs to AppKit, Foundation and the login item service, keeping no
 * state of their own between calls. Each asks for the shared system object at the moment it is
 * used. relaunchApp is the one that finishes later: it returns at once, and the process ends from
 * a callback.
 */
#include "MacUtilities.h"

#include "foundation/Dispatch.h"
#include "appkit/NSApplication.h"
#include "appkit/NSBundle.h"
#include "appkit/NSError.h"
#include "appkit/NSProcessInfo.h"
#include "appkit/NSView.h"
#include "appkit/NSWindow.h"
#include "appkit/NSWorkspace.h"
#include "services/NSLog.h"
#include "services/SMAppService.h"

#include <QWindow>
#include <QtGlobal>

namespace quilvaron {

using namespace appkit;
using services::SMAppService;

bool isLowPowerMode()
{
    return NSProcessInfo::processInfo()->isLowPowerModeEnabled();
}

void activateApp()
{
    NSApp()->activateIgnoringOtherApps(true);
}

void relaunchApp()
{
    auto url = NSBundle::mainBundle()->bundleURL();
    auto configuration = NSWorkspaceOpenConfiguration::configuration();
    configuration->setCreatesNewApplicationInstance(true);
    configuration->setActivates(true);
    NSWorkspace::sharedWorkspace()->openApplicationAtURL(
        url, configuration, [](const std::shared_ptr<NSRunningApplication>&, const std::shared_ptr<NSError>& error) {
            // The completion handler may run on a background queue, so the terminate call is
            // posted to the main queue, where AppKit expects it.
            if (error)
                services::NSLog(QStringLiteral("quilvaron: relaunch failed: %@"), error);
            dispatch_async(dispatch_get_main_queue(), [] { NSApp()->terminate(nullptr); });
        });
}

void hideWindowTitle(QWindow* window)
{
    if (!window)
        return;
    // A QWindow not yet shown may have no native view to look up.
    window->create();
    auto view = NSView::viewWithWindowId(window->winId());
    if (auto nsWindow = view ? view->window() : nullptr)
        nsWindow->setTitleVisibility(NSWindowTitleHidden);
}

namespace launchAtLogin {

bool supported()
{
    return true;
}

bool isEnabled()
{
    return SMAppService::mainAppService()->status() == services::SMAppServiceStatusEnabled;
}

bool setEnabled(bool on)
{
    auto service = SMAppService::mainAppService();
    std::shared_ptr<NSError> error;
    const bool done = on ? service->registerAndReturnError(&error) : service->unregisterAndReturnError(&error);
    if (!done) {
        const QByteArray reason = error ? error->localizedDescription().toUtf8() : QByteArray("unknown error");
        qWarning("quilvaron: could not %s login item: %s", on ? "register" : "unregister", reason.constData());
    }
    // Asked afresh instead of returning done: a registration can succeed and still wait for the
    // user's approval, which does not count as enabled.
    return isEnabled();
}

} // namespace launchAtLogin
} // namespace quilvaron
