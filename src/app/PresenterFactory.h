#pragma once

#include <memory>

class QObject;

namespace quilvaron {

class BarPresenter;
class PanelPresenter;

// Makes the surfaces the controller draws into: the menu-bar status item and
// the notch panel. The controller uses the macOS surfaces unless it is given
// another factory.
class PresenterFactory {
public:
    virtual ~PresenterFactory() = default;
    virtual std::unique_ptr<BarPresenter> makeBar(QObject* parent) const = 0;
    virtual std::unique_ptr<PanelPresenter> makeNotchPanel(QObject* parent) const = 0;
};

// The macOS status item and notch panel.
class MacPresenterFactory : public PresenterFactory {
public:
    std::unique_ptr<BarPresenter> makeBar(QObject* parent) const override;
    std::unique_ptr<PanelPresenter> makeNotchPanel(QObject* parent) const override;
};

} // namespace quilvaron
