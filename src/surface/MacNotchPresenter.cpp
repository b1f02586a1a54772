/*
 * Shows the strip in a borderless window around the camera housing and switches it between a
 * collapsed and an expanded size. reviewHover compares the pointer with the frame of the current
 * state and calls setExpanded, which has applyFrame move the window and emit geometryChanged, and
 * then starts or stops a repeating hover timer. These steps work from the stored geometry, which
 * install and emitGeometryChanged read afresh. Without a housing, applyFrame takes the window off
 * screen but keeps it. setMenu belongs after install, because the rows target the hook created
 * there.
 */
#include "MacNotchPresenter.h"

#include "DisplayClock.h"
#include "KTNotchHook.h"
#include "KTNotchView.h"
#include "LayerImagePresenter.h"
#include "NativeMenu.h"
#include "NotchGeometry.h"

#include "appkit/AppKit.h"
#include "quartz/Quartz.h"

#include <QPointer>

#include <algorithm>

namespace quilvaron {

using namespace appkit;

namespace {

constexpr double expandDurationS = 0.22;
constexpr double collapseDurationS = 0.16;
constexpr NSTimeInterval hoverWatchIntervalS = 0.15;
// The two heights equal expandedStripHeightPt and tabHeightPt in NotchGeometry.h, which size the
// panel and place the strip, so they must change together.
constexpr double heightExpandedPt = 54.0;
constexpr double heightCollapsedPt = 20.0;

} // namespace

struct MacNotchPresenter::Impl {
    std::shared_ptr<NSWindow> window;
    std::shared_ptr<KTNotchView> view;
    std::shared_ptr<KTNotchHook> hook;
    LayerImagePresenter images;
    std::shared_ptr<NSMenu> menu;
    NotchGeometry geometry;
    bool expanded = false;
    bool tab = true;
    std::shared_ptr<NSTimer> hoverWatch;
    // Set while applyFrame holds the window off screen for want of a housing.
    bool parked = false;
};

// The panel stays silent without a display link.
MacNotchPresenter::MacNotchPresenter(QObject* parent) : ClockedPresenter(parent), d(std::make_unique<Impl>())
{
}

// The record releases the colour space and both images.
MacNotchPresenter::~MacNotchPresenter()
{
    remove();
}

bool MacNotchPresenter::isAvailable()
{
    return notchGeometry().available;
}

// An installed panel keeps its stored geometry, so the switch shows only after the next reading,
// in install or emitGeometryChanged.
void MacNotchPresenter::setFakeNotch(bool enabled)
{
    setFakeNotchEnabled(enabled);
}

bool MacNotchPresenter::install()
{
    if (d->window)
        return true;
    d->geometry = notchGeometry();
    if (!d->geometry.available)
        return false;

    const NSRect frame = notchPanelFrame(d->geometry, false, true);
    d->window = std::make_shared<NSWindow>(frame, NSWindowStyleMaskBorderless, NSBackingStoreBuffered, false);
    // The window itself paints nothing and casts no shadow, so only what the view draws is seen.
    d->window->setOpaque(false);
    d->window->setBackgroundColor(NSColor::clearColor());
    d->window->setHasShadow(false);
    d->window->setIgnoresMouseEvents(false);
    // This level lies above the menu bar's, so the bar does not cover the panel.
    d->window->setLevel(NSStatusWindowLevel);
    // Keeps the panel on all spaces, still during Mission Control, out of window cycling and
    // allowed beside full-screen windows.
    d->window->setCollectionBehavior(NSWindowCollectionBehaviorCanJoinAllSpaces | NSWindowCollectionBehaviorStationary
                                     | NSWindowCollectionBehaviorIgnoresCycle
                                     | NSWindowCollectionBehaviorFullScreenAuxiliary);

    d->hook = std::make_shared<KTNotchHook>();
    d->hook->setPresenter(this);
    d->view = std::make_shared<KTNotchView>(NSMakeRect(0, 0, NSWidth(frame), NSHeight(frame)));
    d->view->setPresenter(this);
    d->view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);
    d->window->setContentView(d->view);
    // Shows the window even while the application is not the active one.
    d->window->orderFrontRegardless();
    clock().attach(d->view, d->hook, SEL(&KTNotchHook::step));

    NSNotificationCenter::defaultCenter()->addObserver(d->hook, SEL(&KTNotchHook::screenParametersChanged),
                                                       NSApplicationDidChangeScreenParametersNotification, nullptr);

    qInfo("quilvaron: notch panel installed (%.0f x %.0f pt notch)", d->geometry.notchWidth, d->geometry.notchHeight);
    return true;
}

void MacNotchPresenter::remove()
{
    // The clock and the timer both call the hook, so they end before it is released.
    clock().detach();
    stopHoverWatch();
    if (d->hook) {
        NSNotificationCenter::defaultCenter()->removeObserver(d->hook);
        d->hook->setPresenter(nullptr);
        d->hook.reset();
    }
    if (d->view) {
        d->view->setPresenter(nullptr);
        d->view.reset();
    }
    if (d->window) {
        d->window->orderOut(nullptr);
        d->window.reset();
    }
    // A later install starts collapsed, on screen.
    d->expanded = false;
    d->parked = false;
}

double MacNotchPresenter::heightPt() const
{
    return d->expanded ? heightExpandedPt : heightCollapsedPt;
}

double MacNotchPresenter::devicePixelRatio() const
{
    if (d->window)
        return d->window->backingScaleFactor();
    if (d->geometry.screen)
        return d->geometry.screen->backingScaleFactor();
    return 2.0;
}

void MacNotchPresenter::setWidthPt(double)
{
    // The panel's width follows the housing.
}

void MacNotchPresenter::present(const QImage& image)
{
    if (!d->view)
        return;
    const double scale = devicePixelRatio();
    // Uses the view's width at this moment, not the target width, so an image is centred even
    // while the panel is being resized.
    const NSRect strip = notchStripFrame(image.size(), scale, NSWidth(d->view->bounds()), d->expanded);
    d->images.present(image, *d->view->stripLayer(), scale, strip);
}

bool MacNotchPresenter::isVisibleOnScreen() const
{
    // False without a housing even though the window object still exists.
    return d->window && d->geometry.available;
}

void MacNotchPresenter::setMenu(const QList<MenuItem>& items)
{
    // No delegate: the panel asks for a rebuild itself before the menu opens.
    d->menu = buildNSMenu(items, d->hook, SEL(&KTNotchHook::menuItemChosen), nullptr);
}

void MacNotchPresenter::setTabVisible(bool visible)
{
    if (visible == d->tab)
        return;
    d->tab = visible;
    // While expanded the change shows when the panel collapses.
    if (!d->expanded)
        applyFrame(false);
}

void MacNotchPresenter::setDevices(const QList<AudioDevice>&, const QString&)
{
}

double MacNotchPresenter::availableWidthPt() const
{
    return notchAvailableWidthPt(d->geometry, d->expanded);
}

bool MacNotchPresenter::isExpanded() const
{
    return d->expanded;
}

bool MacNotchPresenter::isTabVisible() const
{
    return d->tab;
}

void MacNotchPresenter::setExpanded(bool expanded)
{
    if (expanded == d->expanded || !d->window)
        return;
    d->expanded = expanded;
    applyFrame(true);
    // Reads the state again instead of the argument: if a geometryChanged receiver has removed the
    // panel, the state is collapsed again and no timer may start.
    if (d->expanded)
        startHoverWatch();
    else
        stopHoverWatch();
}

void MacNotchPresenter::reviewHover()
{
    if (!d->window || !d->geometry.available)
        return;
    // This is the final frame of the state, not the window's frame in mid-animation. For a 185 x
    // 32 pt housing with the tab, the pointer must enter 185 x 52 pt to expand the panel but leave
    // 377 x 106 pt to collapse it, so it does not flicker at the edge.
    const NSRect frame = notchPanelFrame(d->geometry, d->expanded, d->tab);
    setExpanded(NSPointInRect(NSEvent::mouseLocation(), frame));
}

void MacNotchPresenter::applyFrame(bool animate)
{
    if (!d->window)
        return;
    const auto& strip = d->view->stripLayer();
    if (!d->geometry.available) {
        // The window is ordered out once, however often this runs, and geometryChanged is not
        // emitted on this path.
        if (!d->parked) {
            strip->setHidden(true);
            d->window->orderOut(nullptr);
            d->parked = true;
        }
        return;
    }
    // A housing is available again, so the parked window returns before it gets its new frame.
    if (d->parked) {
        d->window->orderFrontRegardless();
        d->parked = false;
    }

    const NSRect frame = notchPanelFrame(d->geometry, d->expanded, d->tab);
    // Collapsed without a tab, the panel is only as tall as the housing and has no room for the
    // strip.
    strip->setHidden(!d->expanded && !d->tab);
    if (animate) {
        const double duration = d->expanded ? expandDurationS : collapseDurationS;
        const auto window = d->window;
        NSAnimationContext::runAnimationGroup([&](NSAnimationContext* context) {
            context->setDuration(duration);
            context->setTimingFunction(quartz::CAMediaTimingFunction::functionWithControlPoints(0.2f, 0.0f, 0.0f, 1.0f));
            window->animator()->setFrame(frame, true);
        });
    } else {
        d->window->setFrame(frame, true, false);
    }
    // Sent while an animation may still be running. The expanded flag is already set, so a
    // receiver reads the new height and available width.
    emit geometryChanged();
}

void MacNotchPresenter::startHoverWatch()
{
    if (d->hoverWatch || !d->hook)
        return;
    d->hoverWatch = NSTimer::timerWithTimeInterval(hoverWatchIntervalS, d->hook, SEL(&KTNotchHook::hoverWatchFired),
                                                   nullptr, true);
    // The common modes keep the timer firing while a menu is open or a drag is tracked, when the
    // default mode is paused.
    NSRunLoop::mainRunLoop()->addTimer(d->hoverWatch, NSRunLoopCommonModes);
}

void MacNotchPresenter::stopHoverWatch()
{
    if (!d->hoverWatch)
        return;
    // The run loop keeps a repeating timer until it is invalidated, so dropping the pointer alone
    // would not stop it.
    d->hoverWatch->invalidate();
    d->hoverWatch.reset();
}

void MacNotchPresenter::showMenu()
{
    if (!d->view)
        return;
    const QPointer<MacNotchPresenter> guard(this);
    emit menuAboutToShow();
    // The receiver rebuilds the menu, and may even have removed the panel.
    if (!guard)
        return;
    // Read after the signal to get the rebuilt menu, and held as local copies so that both outlive
    // a remove while the menu is open.
    const auto view = d->view;
    const auto menu = d->menu;
    if (!view || !menu)
        return;
    // With no item given, the menu's top left corner is placed at this point.
    menu->popUpMenuPositioningItem(nullptr, NSMakePoint(NSWidth(view->bounds()) / 2, 0), view);
}

void MacNotchPresenter::emitClicked()
{
    emit clicked();
}

void MacNotchPresenter::emitFrameDue()
{
    emit frameDue();
}

void MacNotchPresenter::emitMenuAction(const QString& actionId)
{
    emit menuActionTriggered(actionId);
}

void MacNotchPresenter::emitGeometryChanged()
{
    // Only the record is refreshed here; the window stays where it is until applyFrame runs.
    d->geometry = notchGeometry();
    emit geometryChanged();
}

void MacNotchPresenter::emitScreenConfigurationChanged()
{
    emit screenConfigurationChanged();
}

} // namespace quilvaron
