#pragma once

#include "appkit/AppKit.h"
#include "appkit/AppKitModel.h"
#include "quartz/Quartz.h"
#include "quartz/QuartzModel.h"

#include <QColor>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

namespace quilvaron::test {

// Every test starts from a fresh AppKit and Quartz world, collects the
// warnings logged meanwhile, and never lets terminate: end the run.
class SurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appkit::AppKitModel::reset();
        appkit::ApplicationModel::setTerminateHandler([] {});
        warnings().clear();
        previousHandler = qInstallMessageHandler(&collect);
    }
    void TearDown() override
    {
        qInstallMessageHandler(previousHandler);
        appkit::AppKitModel::reset();
    }

    // One display of the model's own at scale 1, optionally with the housing
    // of a notched laptop: left area (0, h-37, 660, 38), right (856, h-37, 656, 38).
    static void useOneScreen(appkit::CGFloat width, appkit::CGFloat height, appkit::CGFloat scale = 1.0)
    {
        appkit::ScreenSpec screen;
        screen.frame = appkit::NSMakeRect(0, 0, width, height);
        screen.backingScale = scale;
        appkit::ScreenModel::setScreens({screen});
    }
    static void useNotchedScreen()
    {
        useOneScreen(1512, 1117);
        appkit::CameraHousing housing;
        housing.topInset = 37;
        housing.auxiliaryTopLeftArea = appkit::NSMakeRect(0, 1080, 660, 38);
        housing.auxiliaryTopRightArea = appkit::NSMakeRect(856, 1080, 656, 38);
        appkit::ScreenModel::setCameraHousing(0, housing);
    }

    static QStringList& warnings()
    {
        static QStringList list;
        return list;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type == QtWarningMsg)
            warnings().append(message);
    }

    QtMessageHandler previousHandler = nullptr;
};

inline QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace quilvaron::test
