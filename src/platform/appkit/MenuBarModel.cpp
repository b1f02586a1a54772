/*
 * Changes the shared MenuBarState and has the status bar lay its items out again where widths or
 * thickness are affected. The status bar is reached through NSStatusBar's shared instance.
 */
#include "appkit/MenuBarModel.h"

#include "appkit/MenuBarState.h"
#include "appkit/NSStatusBar.h"

#include <algorithm>

namespace quilvaron::appkit {
namespace {

MenuBarState& state()
{
    return MenuBarState::current();
}

} // namespace

void MenuBarModel::setThickness(CGFloat thickness)
{
    state().thickness = thickness;
    relayout();
}

void MenuBarModel::setOccupiedWidths(CGFloat leftPt, CGFloat rightPt)
{
    state().occupiedLeft = std::max(0.0, leftPt);
    state().occupiedRight = std::max(0.0, rightPt);
    relayout();
}

void MenuBarModel::fill()
{
    const auto bar = NSStatusBar::systemStatusBar();
    // With a strip 1000 wide, 200 taken on the left, 100 on the right and 50 used by items, 650 is
    // free and the right side grows to 750. When nothing is free, the widths stay as they are.
    const CGFloat free = NSWidth(bar->stripFrame()) - state().occupiedLeft - state().occupiedRight - bar->usedWidth();
    setOccupiedWidths(state().occupiedLeft, state().occupiedRight + std::max(0.0, free));
}

void MenuBarModel::setStatusItemsAvailable(bool available)
{
    state().itemsAvailable = available;
}

QWidget* MenuBarModel::window()
{
    return NSStatusBar::systemStatusBar()->stripWidget();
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
