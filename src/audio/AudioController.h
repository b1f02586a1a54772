#pragma once

#include "AudioSource.h"
#include "PermissionState.h"

#include <QObject>
#include <QTimer>

#include <memory>

namespace quilvaron {

// Owns the capture source, starts and stops it, and keeps the capture
// permission as the rest of the system sees it: "probing" after a start,
// "granted" once the DSP worker has reported a window with signal, "likely
// denied" when the tap cannot be made. GUI thread only.
class AudioController : public QObject {
    Q_OBJECT

public:
    static constexpr int EvaluationIntervalMs = 1000;

    explicit AudioController(QObject* parent = nullptr);
    ~AudioController() override;

    AudioSource* source() const { return captureSource.get(); }
    int retryCount() const { return retries; }
    PermissionState permissionState() const { return permission; }
    // The one-second evaluation of "probing" is running.
    bool isEvaluating() const { return evaluationTimer.isActive(); }

    bool start();
    void stop();
    // The DSP worker's count of consecutive analysis windows that were exactly
    // zero; 0 means signal has arrived.
    void noteSilenceRun(int frames);
    // Opens the system's privacy pane for audio capture and re-probes at the
    // application's next activation.
    void requestPermission();
    // Re-probes after the user may have granted access: the first two times
    // by restarting capture, later only by returning to "probing".
    void retryAfterGrant();

signals:
    void permissionChanged(int state);
    void formatChanged(double sampleRate, uint epoch);

private slots:
    void evaluatePermission();

private:
    void setState(PermissionState state);
    void adoptSourceState(int state);

    std::unique_ptr<AudioSource> captureSource;
    QTimer evaluationTimer;
    PermissionState permission = PermissionState::Unknown;
    int retries = 0;
    bool signalSeen = false;
};

} // namespace quilvaron
