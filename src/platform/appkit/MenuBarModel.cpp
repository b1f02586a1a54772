#include "appkit/MenuBarModel.h"

#include "appkit/NSStatusBar.h"

#include <algorithm>

namespace quilvaron::appkit {
namespace {

constexpr CGFloat kDefaultThickness = 24.0;

struct MenuBarState {
    CGFloat thickness = kDefaultThickness;
    CGFloat left = 0;
    CGFloat right = 0;
    bool itemsAvailable = true;
};

MenuBarState& state()
{
    static MenuBarState s;
    return s;
}

} // namespace

void MenuBarModel::setThickness(CGFloat thickness)
{
    state().thickness = thickness;
    relayout();
}

CGFloat MenuBarModel::thickness()
{
    return state().thickness;
}

void MenuBarModel::setOccupiedWidths(CGFloat leftPt, CGFloat rightPt)
{
    state().left = std::max(0.0, leftPt);
    state().right = std::max(0.0, rightPt);
    relayout();
}

CGFloat MenuBarModel::occupiedLeft()
{
    return state().left;
}

CGFloat MenuBarModel::occupiedRight()
{
    return state().right;
}

void MenuBarModel::fill()
{
    const auto bar = NSStatusBar::systemStatusBar();
    const CGFloat free = NSWidth(bar->stripFrame()) - state().left - state().right - bar->usedWidth();
    setOccupiedWidths(state().left, state().right + std::max(0.0, free));
}

void MenuBarModel::setStatusItemsAvailable(bool available)
{
    state().itemsAvailable = available;
}

bool MenuBarModel::statusItemsAvailable()
{
    return state().itemsAvailable;
}

QWidget* MenuBarModel::window()
{
    return NSStatusBar::systemStatusBar()->stripWidget();
}

NSRect MenuBarModel::frame()
{
    return NSStatusBar::systemStatusBar()->stripFrame();
}

void MenuBarModel::reset()
{
    NSStatusBar::systemStatusBar()->removeAllItems();
    state() = MenuBarState{};
}

void MenuBarModel::relayout()
{
    NSStatusBar::systemStatusBar()->layoutItems();
}

} // namespace quilvaron::appkit
