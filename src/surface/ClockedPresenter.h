#pragma once

#include "DisplayClock.h"

#include <QObject>

#include <functional>
#include <utility>

namespace quilvaron {

// A surface whose frame clock is a DisplayClock: the four clock operations of
// the presenter interface, answered by the clock. The surface attaches the
// clock to its view and companion in install() and detaches it in remove().
template <class Presenter>
class ClockedPresenter : public Presenter {
public:
    explicit ClockedPresenter(QObject* parent, std::function<void()> noDisplayLink = {})
        : Presenter(parent), displayClock(std::move(noDisplayLink))
    {
    }

    void setPreferredFps(int fps) override { displayClock.setPreferredFps(fps); }
    void startClock() override { displayClock.start(); }
    void stopClock() override { displayClock.stop(); }
    bool isClockRunning() const override { return displayClock.isRunning(); }

protected:
    DisplayClock& clock() { return displayClock; }

private:
    DisplayClock displayClock;
};

} // namespace quilvaron
