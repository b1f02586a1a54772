#pragma once

#include "BarPresenter.h"
#include "PresenterFactory.h"

#include <QList>
#include <QPointer>

#include <memory>

namespace quilvaron::test {

// A macOS surface, as the controller makes it by default, seen from outside:
// every call goes on to the real surface and every signal of the real surface
// comes back out, and on the way the frames presented are counted and the
// width and the menu handed over are kept.
template <class Interface>
class Watched : public Interface {
public:
    explicit Watched(std::unique_ptr<Interface> inner, QObject* parent)
        : Interface(parent), inner(std::move(inner))
    {
        Interface* real = this->inner.get();
        QObject::connect(real, &BarPresenter::frameDue, this, &BarPresenter::frameDue);
        QObject::connect(real, &BarPresenter::clicked, this, &BarPresenter::clicked);
        QObject::connect(real, &BarPresenter::geometryChanged, this, &BarPresenter::geometryChanged);
        QObject::connect(real, &BarPresenter::screenConfigurationChanged, this,
                         &BarPresenter::screenConfigurationChanged);
        QObject::connect(real, &BarPresenter::menuAboutToShow, this, &BarPresenter::menuAboutToShow);
        QObject::connect(real, &BarPresenter::menuActionTriggered, this, &BarPresenter::menuActionTriggered);
    }

    bool install() override { return inner->install(); }
    void remove() override { inner->remove(); }
    double heightPt() const override { return inner->heightPt(); }
    double devicePixelRatio() const override { return inner->devicePixelRatio(); }
    void setWidthPt(double widthPt) override
    {
        this->widthPt = widthPt;
        inner->setWidthPt(widthPt);
    }
    void present(const QImage& image) override
    {
        ++presents;
        inner->present(image);
    }
    bool prefersCompact() const override { return inner->prefersCompact(); }
    bool isVisibleOnScreen() const override { return inner->isVisibleOnScreen(); }
    bool isObscured() const override { return inner->isObscured(); }
    void setPreferredFps(int fps) override { inner->setPreferredFps(fps); }
    void startClock() override { inner->startClock(); }
    void stopClock() override { inner->stopClock(); }
    bool isClockRunning() const override { return inner->isClockRunning(); }
    void setMenu(const QList<MenuItem>& items) override
    {
        menu = items;
        inner->setMenu(items);
    }

    int presents = 0;
    double widthPt = 0.0;
    QList<MenuItem> menu; // the last one handed over

protected:
    std::unique_ptr<Interface> inner;
};

class WatchedPanel : public Watched<PanelPresenter> {
public:
    using Watched::Watched;

    void setTabVisible(bool visible) override { inner->setTabVisible(visible); }
    void setDevices(const QList<AudioDevice>& devices, const QString& currentUid) override
    {
        inner->setDevices(devices, currentUid);
    }
    double availableWidthPt() const override { return inner->availableWidthPt(); }
    bool isExpanded() const override { return inner->isExpanded(); }
};

using WatchedBar = Watched<BarPresenter>;

// Makes the macOS surfaces, watched. A surface the controller has since
// destroyed reads as null.
class WatchedPresenterFactory : public PresenterFactory {
public:
    std::unique_ptr<BarPresenter> makeBar(QObject* parent) const override
    {
        auto made = std::make_unique<WatchedBar>(macOS.makeBar(nullptr), parent);
        bars.append(made.get());
        return made;
    }
    std::unique_ptr<PanelPresenter> makeNotchPanel(QObject* parent) const override
    {
        auto made = std::make_unique<WatchedPanel>(macOS.makeNotchPanel(nullptr), parent);
        panels.append(made.get());
        return made;
    }

    // The newest bar or panel made, or null.
    WatchedBar* bar() const { return bars.isEmpty() ? nullptr : bars.back().data(); }
    WatchedPanel* panel() const { return panels.isEmpty() ? nullptr : panels.back().data(); }

    mutable QList<QPointer<WatchedBar>> bars;
    mutable QList<QPointer<WatchedPanel>> panels;

private:
    MacPresenterFactory macOS;
};

} // namespace quilvaron::test
