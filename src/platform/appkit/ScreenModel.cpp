/*
 * Keeps the screen objects in one static state that either mirrors Qt's screens or holds the
 * model's own, as its desktop flag says. Readers go through ready(), which fills the list on first
 * use and connects to Qt's screen signals. A change edits the list or one screen's spec and then
 * calls layoutChanged(), which updates ScreenSpace, the menu bar and the windows before it posts
 * the notification. setScreens() and addScreen() leave desktop mode; reset() can return to it.
 */
#include "appkit/ScreenModel.h"

#include "appkit/MenuBarModel.h"
#include "appkit/NSApplication.h"
#include "appkit/Foundation.h"
#include "foundation/NSNotificationCenter.h"
#include "appkit/NSWindow.h"
#include "appkit/ScreenSpace.h"

#include <QGuiApplication>

namespace quilvaron::appkit {
namespace {

struct ScreenState {
    bool initialized = false;
    bool desktop = true;
    NSArray<NSScreen> screens;
    // Where the primary screen's top left lies in Qt's coordinates, and its height.
    QPointF qtOrigin;
    CGFloat primaryHeight = 0;
    QList<QMetaObject::Connection> connections;
};

ScreenState& state()
{
    static ScreenState s;
    return s;
}

void layoutChanged();

// Model screens share Qt's origin, so only the top edge of the first one matters there. With no
// screen at all the height is 0.
void recomputeOrigin()
{
    ScreenState& s = state();
    if (s.desktop) {
        QScreen* primary = QGuiApplication::primaryScreen();
        const QRectF g = primary ? QRectF(primary->geometry()) : QRectF();
        s.qtOrigin = g.topLeft();
        s.primaryHeight = g.height();
    } else {
        s.qtOrigin = QPointF(0, 0);
        s.primaryHeight = s.screens.empty() ? 0 : NSMaxY(s.screens.front()->frame());
    }
    ScreenSpace::setPrimary(s.qtOrigin, s.primaryHeight);
}

ScreenSpec specOf(QScreen* screen, const QPointF& origin, CGFloat primaryHeight)
{
    const QRectF g = screen->geometry();
    ScreenSpec spec;
    // Turns Qt's top-left, y-down place into a bottom-left, y-up one. With the primary at (0, 0)
    // and 1080 high, a screen 720 high at Qt y 0 gets y = 1080 - 720 = 360, so the top edges still
    // line up.
    spec.frame = NSMakeRect(g.x() - origin.x(), origin.y() + primaryHeight - (g.y() + g.height()), g.width(), g.height());
    spec.backingScale = screen->devicePixelRatio();
    // A rate of zero or less counts as unknown and becomes 60.
    spec.refreshRate = screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
    return spec;
}

// Rebuilds the list from QScreen, keeping each screen's object and housing.
void readDesktop()
{
    ScreenState& s = state();
    // Must come before the loop, because specOf() measures each screen from the origin and height
    // stored here.
    recomputeOrigin();
    NSArray<NSScreen> next;
    QList<QScreen*> desktop = QGuiApplication::screens();
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        // The primary screen moves to the front, so index 0 means the primary one whatever order
        // Qt lists them in.
        desktop.removeAll(primary);
        desktop.prepend(primary);
    }
    for (QScreen* q : desktop) {
        ScreenSpec spec = specOf(q, s.qtOrigin, s.primaryHeight);
        std::shared_ptr<NSScreen> existing;
        for (const auto& old : s.screens)
            if (old->desktopScreen() == q)
                existing = old;
        if (existing) {
            // specOf() leaves the housing unset, so it is carried over by hand. The backing scale
            // is not: it is read from Qt again each time.
            spec.housing = existing->spec().housing;
            existing->setSpec(spec);
            next.push_back(existing);
        } else {
            next.push_back(std::make_shared<NSScreen>(spec, q));
        }
    }
    s.screens = std::move(next);
}

void disconnectDesktop()
{
    for (const auto& c : state().connections)
        QObject::disconnect(c);
    state().connections.clear();
}

void desktopChanged()
{
    if (!state().desktop)
        return;
    readDesktop();
    layoutChanged();
}

void watchScreen(QScreen* screen)
{
    auto& c = state().connections;
    c << QObject::connect(screen, &QScreen::geometryChanged, qApp, &desktopChanged);
    c << QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, qApp, &desktopChanged);
}

void connectDesktop()
{
    // Dropping the old connections first keeps a repeated call from handling each signal twice.
    disconnectDesktop();
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    auto& c = state().connections;
    c << QObject::connect(app, &QGuiApplication::screenAdded, app, [](QScreen* screen) {
        // A screen plugged in later needs its own geometry and DPI connections, since the loop
        // below covers just those present now.
        watchScreen(screen);
        desktopChanged();
    });
    c << QObject::connect(app, &QGuiApplication::screenRemoved, app, [] { desktopChanged(); });
    c << QObject::connect(app, &QGuiApplication::primaryScreenChanged, app, [] { desktopChanged(); });
    for (QScreen* screen : QGuiApplication::screens())
        watchScreen(screen);
}

ScreenState& ready()
{
    ScreenState& s = state();
    if (!s.initialized) {
        // Set before reading, so a call that comes back here meanwhile gets the state as it is
        // instead of starting over. This first read posts no notification.
        s.initialized = true;
        if (s.desktop) {
            readDesktop();
            connectDesktop();
        }
    }
    return s;
}

// The order matters: the origin comes first because window places are converted with it, and the
// notification last so that observers find the new layout in place.
void layoutChanged()
{
    recomputeOrigin();
    MenuBarModel::relayout();
    for (const auto& window : NSWindow::windows())
        window->refreshPlacement();
    ScreenModel::postScreenParametersChanged();
}

std::shared_ptr<NSScreen> at(int index)
{
    ScreenState& s = ready();
    if (index < 0 || index >= int(s.screens.size()))
        return nullptr;
    return s.screens[std::size_t(index)];
}

// Edits a copy of the spec and stores it back, then lays everything out. An index out of range
// changes nothing and posts nothing.
void changeSpec(int index, const std::function<void(ScreenSpec&)>& change)
{
    auto screen = at(index);
    if (!screen)
        return;
    ScreenSpec spec = screen->spec();
    change(spec);
    screen->setSpec(spec);
    layoutChanged();
}

// Drops model screens, and keeps nothing of the housings.
void followDesktop()
{
    ScreenState& s = state();
    s.initialized = true;
    s.desktop = true;
    // With the old list gone, readDesktop() finds no object to reuse, so every screen is made anew
    // and no housing is carried over.
    s.screens.clear();
    readDesktop();
    connectDesktop();
    layoutChanged();
}

} // namespace

void ScreenModel::setScreens(const QList<ScreenSpec>& screens)
{
    ScreenState& s = ready();
    // Once the model owns the list, Qt's signals must not rebuild it.
    disconnectDesktop();
    s.desktop = false;
    s.screens.clear();
    for (const ScreenSpec& spec : screens)
        s.screens.push_back(std::make_shared<NSScreen>(spec));
    layoutChanged();
}

// Called in desktop mode, this keeps the desktop's screens in the list but stops following them,
// so one screen plus the new one returns index 1.
int ScreenModel::addScreen(const ScreenSpec& screen)
{
    // The screens there are keep their objects.
    ScreenState& s = ready();
    disconnectDesktop();
    s.desktop = false;
    s.screens.push_back(std::make_shared<NSScreen>(screen));
    layoutChanged();
    return int(s.screens.size()) - 1;
}

void ScreenModel::setCameraHousing(int index, CGFloat widthPt, CGFloat heightPt)
{
    auto screen = at(index);
    if (!screen)
        return;
    // The housing is centred on the frame as it is now, and is stored as a fixed shape that later
    // frame changes do not move.
    setCameraHousing(index, CameraHousing::centred(screen->frame(), widthPt, heightPt));
}

void ScreenModel::setCameraHousing(int index, const CameraHousing& housing)
{
    changeSpec(index, [&](ScreenSpec& spec) { spec.housing = housing; });
}

void ScreenModel::removeCameraHousing(int index)
{
    changeSpec(index, [](ScreenSpec& spec) { spec.housing.reset(); });
}

void ScreenModel::setBackingScale(int index, CGFloat scale)
{
    // A scale of zero or less becomes 1.0.
    changeSpec(index, [scale](ScreenSpec& spec) { spec.backingScale = scale > 0 ? scale : 1.0; });
}

void ScreenModel::postScreenParametersChanged()
{
    NSNotificationCenter::defaultCenter()->postNotificationName(NSApplicationDidChangeScreenParametersNotification, NSApp());
}

NSArray<NSScreen> NSScreen::screens()
{
    return ScreenModel::nsScreens();
}

NSArray<NSScreen> ScreenModel::nsScreens()
{
    return ready().screens;
}

// Rebuilds the list only when it was never read, holds model screens or has a housing. Otherwise
// the screen objects stay and no notification is posted.
void ScreenModel::reset()
{
    ScreenState& s = state();
    const bool wasModel = !s.desktop;
    bool hadHousing = false;
    for (const auto& screen : s.screens)
        hadHousing = hadHousing || screen->spec().housing.has_value();
    if (!s.initialized || wasModel || hadHousing)
        followDesktop();
}

} // namespace quilvaron::appkit
