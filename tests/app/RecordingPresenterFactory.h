#pragma once

#include "BarPresenter.h"
#include "PresenterFactory.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace quilvaron::test {

// Makes the macOS surfaces, as the controller does by default, and keeps
// track of them. A surface the controller has since destroyed reads as null.
class RecordingPresenterFactory : public MacPresenterFactory {
public:
    std::unique_ptr<BarPresenter> makeBar(QObject* parent) const override
    {
        auto made = MacPresenterFactory::makeBar(parent);
        bars.append(made.get());
        return made;
    }
    std::unique_ptr<PanelPresenter> makeNotchPanel(QObject* parent) const override
    {
        auto made = MacPresenterFactory::makeNotchPanel(parent);
        panels.append(made.get());
        return made;
    }

    // The newest bar or panel made, or null.
    BarPresenter* bar() const { return bars.isEmpty() ? nullptr : bars.back().data(); }
    PanelPresenter* panel() const { return panels.isEmpty() ? nullptr : panels.back().data(); }

    mutable QList<QPointer<BarPresenter>> bars;
    mutable QList<QPointer<PanelPresenter>> panels;
};

} // namespace quilvaron::test
