/*
 * Turns target-action, delegate, notification and display-link callbacks into calls on the status
 * item's presenter, provided one is still set.
 */
#include "KTPresenterHook.h"

#include "MacBarPresenter.h"
#include "NativeMenu.h"

namespace quilvaron {

void KTPresenterHook::step(const std::shared_ptr<quartz::CADisplayLink>&)
{
    if (presenter_)
        presenter_->emitFrameDue();
}

void KTPresenterHook::statusItemClicked(const foundation::id&)
{
    if (presenter_)
        presenter_->emitClicked();
}

void KTPresenterHook::menuItemChosen(const std::shared_ptr<appkit::NSMenuItem>& sender)
{
    if (!presenter_)
        return;
    // Items that carry no id are ignored.
    if (const auto actionId = menuItemId(sender))
        presenter_->emitMenuAction(*actionId);
}

void KTPresenterHook::menuWillOpen(const std::shared_ptr<appkit::NSMenu>&)
{
    if (presenter_)
        presenter_->emitMenuAboutToShow();
}

void KTPresenterHook::screenParametersChanged(const std::shared_ptr<foundation::NSNotification>&)
{
    if (presenter_)
        presenter_->emitGeometryChanged();
    // Checked again because a receiver of the first signal may remove the presenter, which clears
    // the pointer.
    if (presenter_)
        presenter_->emitScreenConfigurationChanged();
}

void KTPresenterHook::occlusionChanged(const std::shared_ptr<foundation::NSNotification>&)
{
    // Occlusion has no signal of its own; it is announced as a geometry change.
    if (presenter_)
        presenter_->emitGeometryChanged();
}

} // namespace quilvaron
