/*
 * Shows the visualiser in the system menu bar. install creates a status item, a hook that receives
 * AppKit's callbacks and a view laid over the item's button, then attaches the display clock to
 * the view and the hook. The emit methods turn what the hook and view report into Qt signals,
 * while images travel the other way, through present into the view's layer. The record behind d
 * holds the shared state, and a set statusItem means installed. setMenu must follow install, since
 * it needs the item and the hook; remove undoes install and may be repeated.
 */
#include "MacBarPresenter.h"

#include "NotchGeometry.h"

#include "DisplayClock.h"
#include "KTBarView.h"
#include "KTPresenterHook.h"
#include "LayerImagePresenter.h"
#include "NativeMenu.h"
#include "NotchGeometry.h"

#include "appkit/NSApplication.h"
#include "appkit/NSButton.h"
#include "appkit/NSEvent.h"
#include "appkit/NSMenu.h"
#include "foundation/NSNotificationCenter.h"
#include "appkit/NSScreen.h"
#include "appkit/NSStatusBar.h"
#include "appkit/NSWindow.h"

#include <QPointer>

namespace quilvaron {

using namespace quilvaron::appkit;

namespace {

constexpr double kFallbackThicknessPt = 24.0;
constexpr double kInitialWidthPt = 108.0;
// macOS remembers the item's position under this name, so changing it loses the place the user
// chose.
const QString kAutosaveName = QStringLiteral("com.veltragonics.quilvaron.status");

CGFloat statusBarThickness()
{
    const CGFloat thickness = NSStatusBar::systemStatusBar()->thickness();
    // A thickness of zero or less would give the view no height, so 24 pt stands in.
    return thickness > 0 ? thickness : kFallbackThicknessPt;
}

// The screen of the view's window, else the main screen.
std::shared_ptr<NSScreen> screenOf(const std::shared_ptr<KTBarView>& view)
{
    if (auto window = view ? view->window() : nullptr)
        if (auto screen = window->screen())
            return screen;
    return NSScreen::mainScreen();
}

void warnNoDisplayLink()
{
    qWarning("quilvaron: no display link available; the strip will not animate");
}

} // namespace

struct MacBarPresenter::Private {
    std::shared_ptr<NSStatusItem> statusItem;
    std::shared_ptr<KTBarView> view;
    std::shared_ptr<KTPresenterHook> hook;
    LayerImagePresenter images;
    std::shared_ptr<NSMenu> menu;
    // Survives remove, so a width set while no item exists is applied by the next install.
    double widthPt = kInitialWidthPt;
};

std::unique_ptr<BarPresenter> BarPresenter::create(QObject* parent)
{
    return std::make_unique<MacBarPresenter>(parent);
}

MacBarPresenter::MacBarPresenter(QObject* parent)
    : ClockedPresenter(parent, &warnNoDisplayLink), d(std::make_unique<Private>())
{
}

MacBarPresenter::~MacBarPresenter()
{
    MacBarPresenter::remove();
}

bool MacBarPresenter::install()
{
    if (d->statusItem)
        return true;

    auto bar = NSStatusBar::systemStatusBar();
    const CGFloat thickness = statusBarThickness();
    auto item = bar->statusItemWithLength(d->widthPt);
    // Nothing has been stored yet, so a failed install leaves the record empty and can be tried
    // again.
    if (!item)
        return false;
    d->statusItem = item;
    item->setAutosaveName(kAutosaveName);

    d->hook = std::make_shared<KTPresenterHook>();
    d->hook->setPresenter(this);

    d->view = std::make_shared<KTBarView>(NSMakeRect(0, 0, d->widthPt, thickness));
    d->view->setPresenter(this);
    d->view->setAutoresizingMask(NSViewWidthSizable | NSViewHeightSizable);

    auto button = item->button();
    button->setImage(nullptr);
    button->setTitle(QString());
    button->setAccessibilityLabel(QStringLiteral("quilvaron audio visualiser"));
    button->setToolTip(QStringLiteral("quilvaron"));
    button->setTarget(d->hook);
    button->setAction(SEL(&KTPresenterHook::statusItemClicked));
    // A button normally acts on the left button's release only; the mask sends a right click to
    // the same handler.
    button->sendActionOn(NSEventMaskLeftMouseUp | NSEventMaskRightMouseUp);
    button->addSubview(d->view);

    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(d->hook, SEL(&KTPresenterHook::screenParametersChanged),
                        NSApplicationDidChangeScreenParametersNotification, nullptr);
    // Every window's occlusion changes are reported, not only the item's.
    center->addObserver(d->hook, SEL(&KTPresenterHook::occlusionChanged), NSWindowDidChangeOcclusionStateNotification,
                        nullptr);

    clock().attach(d->view, d->hook, SEL(&KTPresenterHook::step));
    return true;
}

void MacBarPresenter::remove()
{
    // The clock goes first, so that no step arrives while the hook and view are taken down.
    stopClock();
    clock().detach();
    if (d->hook) {
        NSNotificationCenter::defaultCenter()->removeObserver(d->hook);
        // The hook is shared and may outlive the reset if another owner holds it, so its pointer
        // to this presenter is cleared first. The same goes for the view below.
        d->hook->setPresenter(nullptr);
        d->hook.reset();
    }
    if (d->view) {
        d->view->setPresenter(nullptr);
        d->view->removeFromSuperview();
        d->view.reset();
    }
    if (d->statusItem) {
        NSStatusBar::systemStatusBar()->removeStatusItem(d->statusItem);
        d->statusItem.reset();
    }
}

double MacBarPresenter::heightPt() const
{
    if (d->view)
        return d->view->bounds().size.height;
    return statusBarThickness();
}

double MacBarPresenter::devicePixelRatio() const
{
    // The window's own scale wins, because the image is shown there; the main screen only stands
    // in until the item has a window.
    if (auto window = d->view ? d->view->window() : nullptr)
        return window->backingScaleFactor();
    if (auto screen = NSScreen::mainScreen())
        return screen->backingScaleFactor();
    return 1.0;
}

void MacBarPresenter::setWidthPt(double widthPt)
{
    d->widthPt = widthPt;
    if (d->statusItem)
        d->statusItem->setLength(widthPt);
    if (d->view) {
        const NSRect frame = d->view->frame();
        d->view->setFrame(NSMakeRect(frame.origin.x, frame.origin.y, widthPt, frame.size.height));
    }
}

void MacBarPresenter::present(const QImage& image)
{
    if (!d->view)
        return;
    d->images.present(image, *d->view->layer(), devicePixelRatio());
}

bool MacBarPresenter::prefersCompact() const
{
    const auto screen = screenOf(d->view);
    return screen && screen->safeAreaInsets().top > 0;
}

bool MacBarPresenter::isVisibleOnScreen() const
{
    return d->statusItem && d->view && d->statusItem->isVisible();
}

// True without an item or when macOS hides it. When the position cannot be compared, for want of a
// window, a screen or a housing, the answer is false.
bool MacBarPresenter::isObscured() const
{
    if (!d->statusItem)
        return true;
    if (!d->statusItem->isVisible()) {
        qWarning("quilvaron: macOS is not showing the status item; the menu bar is full");
        return true;
    }
    const auto window = d->statusItem->button()->window();
    if (!window)
        return false;
    auto screen = window->screen();
    if (!screen) {
        const auto screens = NSScreen::screens();
        screen = screens.empty() ? nullptr : screens.front();
    }
    if (!screen)
        return false;

    const std::optional<NSRect> found = cameraHousingRect(*screen);
    if (!found)
        return false;
    const NSRect housing = *found;
    const NSRect item = window->frame();
    // Both rectangles are in screen coordinates. With a housing from x 663 to 848, an item at x
    // 800 that is 108 wide overlaps it; one at x 900 does not.
    if (!NSIntersectsRect(housing, item))
        return false;
    qWarning("quilvaron: status item at (%.0f,%.0f %.0fx%.0f) overlaps the camera housing at (%.0f,%.0f %.0fx%.0f)",
             item.origin.x, item.origin.y, item.size.width, item.size.height, housing.origin.x, housing.origin.y,
             housing.size.width, housing.size.height);
    return true;
}

// The hook is passed twice, as the target of the rows and as the menu's delegate. It exists only
// between install and remove, hence the check for an item.
void MacBarPresenter::setMenu(const QList<MenuItem>& items)
{
    if (!d->statusItem)
        return;
    // The item's own menu stays unset: the menu opens only through showMenu.
    d->menu = buildNSMenu(items, d->hook, SEL(&KTPresenterHook::menuItemChosen), d->hook);
}

void MacBarPresenter::showMenu()
{
    if (!d->menu || !d->statusItem)
        return;
    // Held here: a rebuild while the menu is open replaces the stored one.
    const std::shared_ptr<NSMenu> menu = d->menu;
    const auto button = d->statusItem->button();
    std::shared_ptr<NSEvent> event = NSApp()->currentEvent();
    // The popup call takes an event, and there may be none when the menu is not opened by a click.
    // A made-up left press on the button's window then serves, with window number 0 if there is no
    // window.
    if (!event) {
        const auto window = button->window();
        event = NSEvent::mouseEventWithType(NSEventTypeLeftMouseDown, NSZeroPoint, 0, 0,
                                            window ? window->windowNumber() : 0, nullptr, 0, 1, 1.0f);
    }
    NSMenu::popUpContextMenu(menu, event, button);
}

void MacBarPresenter::emitFrameDue()
{
    Q_EMIT frameDue();
}

void MacBarPresenter::emitClicked()
{
    // A receiver may remove or delete this surface while the menu is open.
    QPointer<MacBarPresenter> guard(this);
    // A receiver can call setMenu here, and showMenu below then opens the new menu.
    Q_EMIT menuAboutToShow();
    if (!guard)
        return;
    showMenu();
    if (guard)
        Q_EMIT clicked();
}

void MacBarPresenter::emitMenuAction(const QString& actionId)
{
    Q_EMIT menuActionTriggered(actionId);
}

void MacBarPresenter::emitMenuAboutToShow()
{
    Q_EMIT menuAboutToShow();
}

void MacBarPresenter::emitGeometryChanged()
{
    Q_EMIT geometryChanged();
}

void MacBarPresenter::emitScreenConfigurationChanged()
{
    Q_EMIT screenConfigurationChanged();
}

} // namespace quilvaron
