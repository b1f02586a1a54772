#pragma once

#include "MacNotchPresenter.h"
#include "NotchGeometry.h"

#include "appkit/AppKit.h"
#include "appkit/AppKitModel.h"
#include "quartz/QuartzModel.h"

#include <gtest/gtest.h>

namespace quilvaron::test {

// Every test starts from a fresh AppKit world with the fake notch off.
class NotchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appkit::AppKitModel::reset();
        MacNotchPresenter::setFakeNotch(false);
    }
    void TearDown() override
    {
        MacNotchPresenter::setFakeNotch(false);
        appkit::AppKitModel::reset();
    }

    // A 1512 x 1117 pt display whose housing is 196 pt wide between the menu
    // bar's two halves, under a top inset of 37 pt.
    static void useNotchedScreen(appkit::CGFloat backingScale = 2.0)
    {
        appkit::ScreenSpec spec;
        spec.frame = appkit::NSMakeRect(0, 0, 1512, 1117);
        spec.backingScale = backingScale;
        appkit::ScreenModel::setScreens({spec});
        appkit::CameraHousing housing;
        housing.topInset = 37;
        housing.auxiliaryTopLeftArea = appkit::NSMakeRect(0, 1080, 660, 38);
        housing.auxiliaryTopRightArea = appkit::NSMakeRect(856, 1080, 656, 38);
        appkit::ScreenModel::setCameraHousing(0, housing);
    }

    static void usePlainScreen(appkit::CGFloat width = 1280, appkit::CGFloat height = 800)
    {
        appkit::ScreenSpec spec;
        spec.frame = appkit::NSMakeRect(0, 0, width, height);
        appkit::ScreenModel::setScreens({spec});
    }
};

} // namespace quilvaron::test
