#pragma once

#include "foundation/FoundationModel.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSTimer.h"

#include <gtest/gtest.h>

namespace quilvaron::foundation::test {

// Every test starts from a fresh world on manual time.
class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FoundationModel::reset();
        FoundationModel::setManualTime(true);
    }
    void TearDown() override { FoundationModel::reset(); }
};

// Records what it is sent.
class Recorder : public NSObject {
public:
    void act(const id& sender)
    {
        ++calls;
        lastSender = sender;
    }
    void noted(const std::shared_ptr<NSNotification>& notification)
    {
        ++calls;
        lastObject = notification->object();
    }
    void fired(const std::shared_ptr<NSTimer>& timer)
    {
        ++calls;
        lastSender = timer;
    }

    int calls = 0;
    id lastSender;
    id lastObject;
};

} // namespace quilvaron::foundation::test
