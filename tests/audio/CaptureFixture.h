#pragma once

// A modelled audio system (and an empty workspace) for the capture tests:
// reset before and after each test, on the real-time IO clock, with helpers
// for the usual objects.

#include "coreaudio/AudioHardware.h"
#include "coreaudio/HardwareModel.h"

#include "LogCapture.h"

#include <QString>
#include <gtest/gtest.h>

namespace quilvaron::test {

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static coreaudio::HardwareModel& model() { return coreaudio::HardwareModel::shared(); }

    coreaudio::AudioObjectID addOutput(const QString& uid, const QString& name, bool isDefault = true,
                                       coreaudio::UInt32 outputChannels = 2);
    coreaudio::AudioObjectID addMicrophone(const QString& uid, double rate, const coreaudio::Signal& input,
                                           bool isDefault = true, coreaudio::UInt32 channels = 1);
    coreaudio::AudioObjectID addPlayer(coreaudio::Int32 pid, const coreaudio::Signal& signal,
                                       const QString& bundleId = {});
    // A tap as another program (or an earlier run) might have left it.
    coreaudio::AudioObjectID addForeignTap(const QString& name);
};

} // namespace quilvaron::test
