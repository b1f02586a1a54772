#pragma once

#include "FakePresenter.h"
#include "PresenterFactory.h"

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

namespace quilvaron::test {

// Makes fake surfaces for the controller and keeps track of what it made.
// A surface the controller has since destroyed reads as null.
class FakePresenterFactory : public PresenterFactory {
public:
    std::unique_ptr<BarPresenter> makeBar(QObject* parent) const override { return make(parent, bars); }
    std::unique_ptr<PanelPresenter> makeNotchPanel(QObject* parent) const override { return make(parent, panels); }

    // The newest bar or panel made, or null.
    FakePresenter* bar() const { return bars.isEmpty() ? nullptr : bars.back().data(); }
    FakePresenter* panel() const { return panels.isEmpty() ? nullptr : panels.back().data(); }

    // Run on each new surface before the controller installs it.
    std::function<void(FakePresenter&)> setUp;

    mutable QList<QPointer<FakePresenter>> bars;
    mutable QList<QPointer<FakePresenter>> panels;

private:
    std::unique_ptr<FakePresenter> make(QObject* parent, QList<QPointer<FakePresenter>>& made) const
    {
        auto presenter = std::make_unique<FakePresenter>();
        presenter->setParent(parent);
        if (setUp)
            setUp(*presenter);
        made.append(presenter.get());
        return presenter;
    }
};

} // namespace quilvaron::test
