/*
 * Lays out status items in a strip window along the top of the main screen. Creating an item makes
 * the strip if needed, attaches the item's button to a window inside it and lays out the whole
 * row; removing an item detaches it and lays out again. layoutItems is the one place that gives
 * items their frame and visibility, so a change of length must end there. Screen rectangles have y
 * growing upwards and are turned into Qt's before they reach the strip widget.
 */
#include "appkit/NSStatusBar.h"

#include "appkit/MenuBarState.h"
#include "appkit/NSButton.h"
#include "appkit/NSScreen.h"
#include "appkit/ScreenSpace.h"
#include "appkit/WidgetPainting.h"

#include <QCoreApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quilvaron::appkit {
namespace {

// The camera housing where it crosses the strip (strip coordinates), if any.
QRectF housingInStrip(const NSRect& strip)
{
    // The housing is the gap between the two auxiliary areas. If the left one ends at 656 and the
    // right one starts at 856, a strip starting at 0 gets a rectangle 200 wide at x 656.
    const auto screen = NSScreen::mainScreen();
    if (!screen || screen->safeAreaInsets().top <= 0)
        return {};
    const NSRect left = screen->auxiliaryTopLeftArea();
    const NSRect right = screen->auxiliaryTopRightArea();
    if (left.size.width <= 0 || right.size.width <= 0)
        return {};
    const double x0 = NSMaxX(left), x1 = NSMinX(right);
    if (x1 <= x0)
        return {};
    return QRectF(x0 - NSMinX(strip), 0, x1 - x0, NSHeight(strip));
}

} // namespace

// The strip: the menu bar's background, the space other applications take,
// and the camera housing drawn over the items.
class NSStatusBar::Strip : public QWidget {
public:
    Strip()
    {
        // Bypassing the X11 window manager keeps it from moving or decorating the strip, and
        // refusing focus lets a click on an item leave the active window's focus alone.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool
                       | Qt::X11BypassWindowManagerHint | Qt::WindowDoesNotAcceptFocus);
        setAttribute(Qt::WA_X11NetWmWindowTypeDock);
        setWindowTitle(QStringLiteral("Menu bar"));
        housing_ = new QWidget(this);
        housing_->setAutoFillBackground(true);
        QPalette p = housing_->palette();
        p.setColor(QPalette::Window, Qt::black);
        housing_->setPalette(p);
        housing_->hide();
    }

    void setOccupied(double left, double right)
    {
        left_ = left;
        right_ = right;
        update();
    }

    void setHousing(const QRectF& r)
    {
        // An empty rectangle means no housing and hides the black cover.
        housing_->setVisible(!r.isEmpty());
        housing_->setGeometry(ScreenSpace::rounded(r));
        housing_->raise();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!widgetCanPaint(this, redirected(nullptr)))
            return;
        QPainter p(this);
        p.fillRect(rect(), QColor(236, 236, 236));
        const QColor taken(0, 0, 0, 24);
        if (left_ > 0)
            p.fillRect(QRectF(0, 0, left_, height()), taken);
        if (right_ > 0)
            p.fillRect(QRectF(width() - right_, 0, right_, height()), taken);
    }

private:
    double left_ = 0;
    double right_ = 0;
    QWidget* housing_;
};

std::shared_ptr<NSStatusBar> NSStatusBar::systemStatusBar()
{
    static const auto bar = [] {
        // Widgets must be gone before the Qt application is, and this static bar lives longer, so
        // the strip is taken down in a post routine.
        qAddPostRoutine(&NSStatusBar::tearDown);
        return std::make_shared<NSStatusBar>();
    }();
    return bar;
}

void NSStatusBar::tearDown()
{
    auto bar = systemStatusBar();
    // Items leave first because their windows sit in the strip. strip_ reads null after the
    // delete, so a later layoutItems returns at once.
    bar->removeAllItems();
    delete bar->strip_.data();
}

CGFloat NSStatusBar::thickness() const
{
    return MenuBarState::current().thickness;
}

std::shared_ptr<NSStatusItem> NSStatusBar::statusItemWithLength(CGFloat length)
{
    if (!MenuBarState::current().itemsAvailable)
        return nullptr;
    ensureStrip();
    auto item = std::make_shared<NSStatusItem>(length);
    item->attach(strip_);
    items_.push_back(item);
    layoutItems();
    return item;
}

void NSStatusBar::removeStatusItem(const std::shared_ptr<NSStatusItem>& item)
{
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end())
        return;
    // Holds the item through detach(), as the list may have had the last reference.
    auto keep = *it;
    items_.erase(it);
    keep->detach();
    layoutItems();
}

void NSStatusBar::removeAllItems()
{
    // Empties the list before detaching, so anything that looks at the bar meanwhile finds no
    // items.
    auto items = std::move(items_);
    items_.clear();
    for (const auto& item : items)
        item->detach();
    layoutItems();
}

void NSStatusBar::ensureStrip()
{
    if (!strip_)
        strip_ = new Strip;
}

QWidget* NSStatusBar::stripWidget() const
{
    return strip_;
}

NSRect NSStatusBar::stripFrame() const
{
    // Falls back to 24 when the menu bar reports no thickness, so the strip has a height to show
    // items in.
    const CGFloat t = thickness() > 0 ? thickness() : 24.0;
    const auto screen = NSScreen::mainScreen();
    const NSRect f = screen ? screen->frame() : NSMakeRect(0, 0, 0, 0);
    return NSMakeRect(f.origin.x, NSMaxY(f) - t, f.size.width, t);
}

CGFloat NSStatusBar::usedWidth() const
{
    CGFloat used = 0;
    for (const auto& item : items_)
        if (item->isVisible())
            used += item->length();
    return used;
}

void NSStatusBar::layoutItems()
{
    if (!strip_)
        return;
    auto* strip = static_cast<Strip*>(strip_.data());
    if (items_.empty()) {
        strip->hide();
        return;
    }
    const NSRect bar = stripFrame();
    strip->setGeometry(ScreenSpace::rounded(ScreenSpace::toQt(bar)));
    strip->setOccupied(MenuBarState::current().occupiedLeft, MenuBarState::current().occupiedRight);
    strip->show();
    strip->raise();
    const CGFloat leftLimit = NSMinX(bar) + MenuBarState::current().occupiedLeft;
    CGFloat right = NSMaxX(bar) - MenuBarState::current().occupiedRight;
    bool full = false;
    // A copy, so a change to items_ during placing cannot upset the loop.
    const auto items = items_;
    for (const auto& item : items) {
        const CGFloat width = item->length();
        const NSRect frame = NSMakeRect(right - width, NSMinY(bar), width, NSHeight(bar));
        // Once one item fails to fit, the later ones stay hidden even if narrower. With room from
        // 300 to 800 and widths 400, 150 and 50, the first starts at 400, the second would start
        // at 250 and is hidden, and so is the third, though it would start at 350.
        full = full || frame.origin.x < leftLimit;
        item->place(frame, !full);
        if (!full)
            right -= width;
    }
    // Comes after placing, so that raising the cover puts it above the item windows.
    strip->setHousing(housingInStrip(bar));
}

NSStatusBarWindow::NSStatusBarWindow(QWidget* strip) : NSWindow(Embedded{}, strip)
{
    setLevel(NSStatusWindowLevel);
    setOpaque(false);
}

void NSStatusBarWindow::place(const NSRect& frame, bool shown)
{
    setFrameNow(frame);
    setShownInHost(shown);
}

NSStatusItem::NSStatusItem(CGFloat length) : length_(std::max(0.0, length)), button_(std::make_shared<NSStatusBarButton>())
{
}

NSStatusItem::~NSStatusItem()
{
    detach();
}

void NSStatusItem::setLength(CGFloat length)
{
    length_ = std::max(0.0, length);
    // Other items may shift or stop fitting, so the whole row is laid out again.
    NSStatusBar::systemStatusBar()->layoutItems();
}

void NSStatusItem::attach(QWidget* strip)
{
    window_ = std::make_shared<NSStatusBarWindow>(strip);
    window_->setContentView(button_);
}

// Can be called repeatedly, as the destructor does after a removal: without a window it only
// clears shown_. The button stays with the item.
void NSStatusItem::detach()
{
    shown_ = false;
    if (window_) {
        auto window = std::move(window_);
        window_.reset();
        window->place(window->frame(), false);
        window->setContentView(nullptr);
    }
}

void NSStatusItem::place(const NSRect& frame, bool shown)
{
    shown_ = shown;
    if (window_)
        window_->place(frame, shown);
}

} // namespace quilvaron::appkit
