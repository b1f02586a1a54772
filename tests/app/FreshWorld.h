#pragma once

#include "MacNotchPresenter.h"
#include "appkit/AppKitModel.h"
#include "coreaudio/HardwareModel.h"

#include <QSettings>

namespace quilvaron::test {

// The world a test of the controller starts from, and leaves behind: no
// saved settings, the desktop stand-ins as reset (a display without a notch,
// no fake notch, terminations ignored) and audio hardware without devices.
// Declared before anything of the test's that uses the world, so that it is
// put back last.
class FreshWorld {
public:
    FreshWorld() { reset(); }
    ~FreshWorld() { reset(); }
    FreshWorld(const FreshWorld&) = delete;
    FreshWorld& operator=(const FreshWorld&) = delete;

private:
    static void reset()
    {
        QSettings().clear();
        appkit::AppKitModel::reset();
        appkit::ApplicationModel::setTerminateHandler([] {});
        MacNotchPresenter::setFakeNotch(false);
        coreaudio::HardwareModel::shared().reset();
    }
};

} // namespace quilvaron::test
