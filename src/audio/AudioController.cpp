/*
 * Runs one capture source and derives a permission state from what it does. A successful start
 * enters Probing and starts a timer; noteSilenceRun sets a flag when signal arrives, and the next
 * tick turns that flag into Granted and stops the timer. A source that cannot start leads straight
 * to LikelyDenied. requestPermission links the privacy pane to retryAfterGrant, which goes through
 * the same states again.
 */
#include "AudioController.h"

#include "AudioCapturePermission.h"

#include <QSet>

namespace quilvaron {

namespace {

// The controllers that exist, so that an activation callback registered by a
// controller that is gone by then does nothing. GUI thread only.
QSet<const AudioController*>& liveControllers()
{
    static QSet<const AudioController*> controllers;
    return controllers;
}

} // namespace

AudioController::AudioController(QObject* parent)
    : QObject(parent)
    , captureSource(AudioSource::create(nullptr))
{
    liveControllers().insert(this);
    evaluationTimer.setInterval(EvaluationIntervalMs);
    connect(&evaluationTimer, &QTimer::timeout, this, &AudioController::evaluatePermission);
    connect(captureSource.get(), &AudioSource::formatChanged, this, &AudioController::formatChanged);
    connect(captureSource.get(), &AudioSource::permissionStateChanged, this, &AudioController::adoptSourceState);
}

AudioController::~AudioController()
{
    liveControllers().remove(this);
    evaluationTimer.stop();
    captureSource->stop();
}

bool AudioController::start()
{
    // Signal from an earlier run must not count as proof for this one.
    signalSeen = false;
    const bool started = captureSource->start();
    if (started) {
        setState(PermissionState::Probing);
        evaluationTimer.start();
    } else {
        setState(PermissionState::LikelyDenied);
    }
    return started;
}

void AudioController::stop()
{
    evaluationTimer.stop();
    captureSource->stop();
}

void AudioController::noteSilenceRun(int frames)
{
    // A later non-zero count does not clear the flag: one window with signal is enough, and
    // silence afterwards says nothing about permission.
    if (frames == 0)
        signalSeen = true;
}

void AudioController::requestPermission()
{
    AudioCapturePermission::openSystemSettings();
    AudioCapturePermission::notifyOnNextActivation(
        [](void* context) {
            // The pointer may be stale here, so it is only compared with the live set before
            // anything is called on it.
            auto* controller = static_cast<AudioController*>(context);
            if (liveControllers().contains(controller))
                controller->retryAfterGrant();
        },
        this);
}

void AudioController::retryAfterGrant()
{
    bool restarted = false;
    bool startedAgain = false;
    // The count covers the controller's whole lifetime; neither start nor Granted resets it.
    if (retries == 0) {
        qInfo("quilvaron: re-probing after a possible grant (rebuilding the aggregate)");
        restarted = true;
    } else if (retries == 1) {
        qInfo("quilvaron: still silent; recreating the tap");
        restarted = true;
    } else {
        qInfo("quilvaron: still silent after recreating the tap; a restart is needed");
    }
    if (restarted) {
        captureSource->stop();
        startedAgain = captureSource->start();
    }
    ++retries;

    if (restarted && !startedAgain) {
        setState(PermissionState::LikelyDenied);
        evaluationTimer.stop();
        return;
    }
    setState(PermissionState::Probing);
    evaluationTimer.start();
}

void AudioController::evaluatePermission()
{
    // There is no timeout: while only silence arrives, the state stays Probing and the timer keeps
    // ticking.
    if (!signalSeen)
        return;
    setState(PermissionState::Granted);
    evaluationTimer.stop();
}

void AudioController::setState(PermissionState state)
{
    if (permission == state)
        return;
    permission = state;
    emit permissionChanged(static_cast<int>(state));
}

void AudioController::adoptSourceState(int state)
{
    const auto reported = static_cast<PermissionState>(state);
    // Other reports are dropped, because Probing and Granted are decided here from starts and
    // signal.
    if (reported == PermissionState::LikelyDenied || reported == PermissionState::Unsupported)
        setState(reported);
}

} // namespace quilvaron
