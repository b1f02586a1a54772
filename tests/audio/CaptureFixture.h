#pragma once

// A modelled audio system for the capture tests: reset before and after each
// test, on the real-time IO clock, with helpers for the usual objects and a
// record of what was logged.

#include "coreaudio/AudioHardware.h"
#include "coreaudio/HardwareModel.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

namespace quilvaron::test {

// Collects every message logged while it lives (and still prints nothing).
class LogCapture {
public:
    struct Entry {
        QtMsgType type;
        QString text;
    };

    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QList<Entry> entries() const;
    // The texts of the messages of one type, in order.
    QStringList texts(QtMsgType type) const;
    int count(QtMsgType type, const QString& text) const;

private:
    QtMessageHandler previous;
};

class CaptureTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static coreaudio::HardwareModel& model() { return coreaudio::HardwareModel::shared(); }

    coreaudio::AudioObjectID addOutput(const QString& uid, const QString& name, bool isDefault = true,
                                       coreaudio::UInt32 outputChannels = 2);
    coreaudio::AudioObjectID addPlayer(coreaudio::Int32 pid, const coreaudio::Signal& signal,
                                       const QString& bundleId = {});
    // A tap as another program (or an earlier run) might have left it.
    coreaudio::AudioObjectID addForeignTap(const QString& name);
};

} // namespace quilvaron::test
