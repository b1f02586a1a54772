#pragma once

#include "SurfaceFixture.h"

#include "MacNotchPresenter.h"
#include "NotchGeometry.h"

namespace quilvaron::test {

// A fresh AppKit world with the fake notch off.
class NotchTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        MacNotchPresenter::setFakeNotch(false);
    }
    void TearDown() override
    {
        MacNotchPresenter::setFakeNotch(false);
        SurfaceTest::TearDown();
    }

    // The 1512 x 1117 pt laptop whose housing is 196 x 37 pt.
    static void useNotchedScreen(appkit::CGFloat backingScale = 2.0)
    {
        SurfaceTest::useNotchedScreen();
        appkit::ScreenModel::setBackingScale(0, backingScale);
    }
    static void usePlainScreen() { useOneScreen(1280, 800); }
};

} // namespace quilvaron::test
