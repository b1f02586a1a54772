#pragma once

#include "AudioLevelMeter.h"
#include "AudioSource.h"
#include "InputCapture.h"

#include "coreaudio/CoreAudioTypes.h"

#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <memory>

namespace quilvaron {

class SampleRing;

// Captures what the computer plays: a private process tap (the whole system
// mix, or the output stream of one chosen output device) inside a private
// aggregate device whose IO procedure turns every cycle into one mono block
// of the system-audio ring. The tap mutes nothing.
//
// While running it listens for changes of the hardware and, 250 ms after the
// last of a burst, rebuilds the aggregate around the same tap when the
// default output device or its rate really changed. It meters the playing
// applications on its thread "quilvaron.meter" and mixes in the microphone
// when switched on.
//
// Everything but the IO procedure and the meter work runs on the GUI thread.
// The procedure runs on the aggregate's IO thread; it takes no lock,
// allocates nothing and touches only the ring and the atomic counters.
class CoreAudioTapSource : public AudioSource {
    Q_OBJECT

public:
    // The most frames one IO cycle contributes, and the most planes it mixes.
    static constexpr unsigned MaxBlockFrames = 8192;
    static constexpr unsigned MaxPlanes = 16;

    explicit CoreAudioTapSource(QObject* parent = nullptr);
    ~CoreAudioTapSource() override;

    // Sweeps taps left by an earlier run, makes the tap and an aggregate
    // around it (tap-only first, then with the output device) and starts its
    // IO. The first start before any IO cycle has ever arrived waits up to
    // 1.5 s for one, blocking the calling thread.
    bool start() override;
    void stop() override;
    bool isRunning() const override { return running; }
    double sampleRate() const override { return rate; }
    unsigned formatEpoch() const override { return epoch.load(std::memory_order_acquire); }
    PermissionState permissionState() const override { return permission; }
    SampleRing* ring() override { return systemRing.get(); }
    quint64 callbackCount() const override { return callbacks.load(std::memory_order_acquire); }
    quint64 overrunCount() const override { return overruns.load(std::memory_order_acquire); }
    QString statusText() const override { return status; }

    QList<AudioDevice> audioDevices() const override;
    // Takes effect at once when running (stop, then start); a device that
    // cannot be captured falls back to the whole system mix.
    bool setSourceDeviceUid(const QString& uid) override;
    QString sourceDeviceUid() const override { return deviceUid; }

    // One representative record per application, with its loudest level.
    QList<AudioProcess> audioProcesses() const override;

    bool setInputEnabled(bool on) override;
    bool inputEnabled() const override { return inputOn; }
    SampleRing* inputRing() override;
    quint64 inputBacklogFrames() const override;

    // A hardware change is waiting out its 250 ms, or a meter refresh its
    // 400 ms, before it is looked at.
    bool hardwareChangePending() const { return rebuildTimer.isActive(); }
    bool meterRefreshPending() const { return meterTimer.isActive(); }

    // The IO procedure installed on the capture aggregate; clientData is the
    // source.
    static coreaudio::OSStatus ioProc(coreaudio::AudioObjectID device, const coreaudio::AudioBufferList* input,
                                      coreaudio::AudioBufferList* output, void* clientData);

private slots:
    void rebuildAfterHardwareChange();

private:
    struct DeviceState;

    void installListeners();
    void addHardwareListener(coreaudio::AudioObjectID object, coreaudio::AudioObjectPropertySelector selector,
                             void (CoreAudioTapSource::*body)());
    void removeListeners();
    void noteHardwareChange();
    void startMeterTimer();
    void readDefaultOutput();
    void dispatchMeterRefresh();
    void refreshMeterProcesses();

    void sweepOrphanedTaps();
    bool createTap();
    bool buildAggregate(bool withOutputDevice);
    bool startIO();
    void stopIO();
    void destroyAggregate();
    void destroyTap();
    bool waitForFirstCallback();
    void setPermission(PermissionState state);
    void captureCycle(const coreaudio::AudioBufferList* input);

    std::unique_ptr<SampleRing> systemRing;
    InputCapture microphone;
    bool inputOn = false;
    std::unique_ptr<DeviceState> devices;
    QTimer rebuildTimer;
    AudioLevelMeter meter;
    QTimer meterTimer;
    QTimer meterPeriodTimer;
    QThread meterThread;
    QObject* meterWorker = nullptr; // lives in the meter thread, deleted when it finishes
    std::atomic<std::uint64_t> callbacks{0};
    std::atomic<std::uint64_t> overruns{0};
    std::atomic<std::uint32_t> epoch{0};
    std::atomic<bool> stopping{false};
    double rate = 0.0;
    bool running = false;
    bool includesOutput = false;
    PermissionState permission = PermissionState::Unknown;
    QString deviceUid;
    QString deviceNote;
    QString status;
};

} // namespace quilvaron
