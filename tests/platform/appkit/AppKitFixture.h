#pragma once

#include "appkit/AppKit.h"
#include "appkit/AppKitModel.h"
#include "quartz/Quartz.h"
#include "quartz/QuartzModel.h"

#include <QImage>
#include <gtest/gtest.h>

namespace quilvaron::appkit::test {

// Every test starts from a fresh world, and terminate: never quits the run.
class AppKitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppKitModel::reset();
        ApplicationModel::setTerminateHandler([] {});
    }
    void TearDown() override { AppKitModel::reset(); }

    // One display of the model's own, width x height points at scale 1.
    static void useOneScreen(CGFloat width, CGFloat height)
    {
        ScreenSpec screen;
        screen.frame = NSMakeRect(0, 0, width, height);
        ScreenModel::setScreens({screen});
    }
};

// Records what it is sent.
class Recorder : public NSObject {
public:
    void act(const id& sender)
    {
        ++calls;
        lastSender = sender;
        currentEventType = NSApp()->currentEvent() ? int(NSApp()->currentEvent()->type()) : 0;
    }
    void noted(const std::shared_ptr<NSNotification>& notification)
    {
        ++calls;
        names.append(notification->name());
        lastObject = notification->object();
    }

    int calls = 0;
    id lastSender;
    id lastObject;
    QStringList names;
    int currentEventType = 0;
};

inline QImage solid(int w, int h, QColor color)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

} // namespace quilvaron::appkit::test
