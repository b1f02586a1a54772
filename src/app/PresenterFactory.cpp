/*
 * Creates the bar through BarPresenter::create and the notch panel directly as a
 * MacNotchPresenter, passing ownership of both to the caller.
 */
#include "PresenterFactory.h"

#include "BarPresenter.h"
#include "MacNotchPresenter.h"

namespace quilvaron {

std::unique_ptr<BarPresenter> MacPresenterFactory::makeBar(QObject* parent) const
{
    return BarPresenter::create(parent);
}

std::unique_ptr<PanelPresenter> MacPresenterFactory::makeNotchPanel(QObject* parent) const
{
    return std::make_unique<MacNotchPresenter>(parent);
}

} // namespace quilvaron
