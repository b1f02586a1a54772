#pragma once

#include "AudioDevice.h"
#include "AudioProcess.h"
#include "PermissionState.h"

#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace quilvaron {

class SampleRing;

// The capture source: start and stop, the stream format, the system-audio and
// microphone rings, health counters and status text, the selectable output
// devices, the processes with their levels, and the microphone switch.
// Every operation is called on the GUI thread; the rings and counters are
// fed from audio IO threads.
class AudioSource : public QObject {
    Q_OBJECT

public:
    explicit AudioSource(QObject* parent = nullptr);
    ~AudioSource() override;

    // The capture source of this system: the process-tap source.
    static std::unique_ptr<AudioSource> create(QObject* parent);

    virtual bool start() = 0;
    // Stops capture; the microphone keeps its own switch.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Nominal rate in Hz of the running capture; 0 before the first start.
    virtual double sampleRate() const = 0;
    // Raised by one on every successful IO start; 0 before the first.
    virtual unsigned formatEpoch() const = 0;
    virtual PermissionState permissionState() const = 0;
    // The system-audio ring, valid for the source's life.
    virtual SampleRing* ring() = 0;
    virtual quint64 callbackCount() const = 0;
    virtual quint64 overrunCount() const = 0;
    // Capture mode or the last failure; empty before the first start.
    virtual QString statusText() const = 0;

    virtual QList<AudioProcess> audioProcesses() const;
    virtual QList<AudioDevice> audioDevices() const;
    // Empty uid: the whole system mix; otherwise an output device's UID.
    virtual bool setSourceDeviceUid(const QString& uid);
    virtual QString sourceDeviceUid() const;
    virtual bool setInputEnabled(bool on);
    virtual bool inputEnabled() const;
    // The microphone ring, valid for the source's life; null without one.
    virtual SampleRing* inputRing();
    // Unread microphone samples; 0 while the microphone is off.
    virtual quint64 inputBacklogFrames() const;

signals:
    void permissionStateChanged(int state);
    void formatChanged(double sampleRate, uint epoch);
    void sourceChanged(QString uid);
    void processesChanged();
};

} // namespace quilvaron
