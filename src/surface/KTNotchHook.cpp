/*
 * Forwards AppKit callbacks to the notch presenter, checking the pointer on each call because it
 * may already have been cleared.
 */
#include "KTNotchHook.h"

#include "MacNotchPresenter.h"
#include "NativeMenu.h"

namespace quilvaron {

using namespace appkit;
using namespace foundation;

void KTNotchHook::step(const std::shared_ptr<quartz::CADisplayLink>&)
{
    if (presenter_)
        presenter_->emitFrameDue();
}

void KTNotchHook::menuItemChosen(const std::shared_ptr<NSMenuItem>& sender)
{
    if (!presenter_)
        return;
    // An item without an id yields nothing here, so no action is emitted. Otherwise the id is
    // passed on as the action.
    if (const auto id = menuItemId(sender))
        presenter_->emitMenuAction(*id);
}

void KTNotchHook::screenParametersChanged(const std::shared_ptr<NSNotification>&)
{
    if (!presenter_)
        return;
    presenter_->emitGeometryChanged();
    // The presenter may have been removed by a receiver of the first signal.
    if (presenter_)
        presenter_->emitScreenConfigurationChanged();
}

void KTNotchHook::hoverWatchFired(const std::shared_ptr<NSTimer>&)
{
    if (presenter_)
        presenter_->reviewHover();
}

} // namespace quilvaron
