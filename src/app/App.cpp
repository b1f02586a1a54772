#include "App.h"

#include "AudioSource.h"
#include "DebugHud.h"
#include "DspWorker.h"
#include "MacNotchPresenter.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quilvaron {

App::App(Options options, QObject* parent)
    : QObject(parent)
    , options(std::move(options))
    , settings(this, QStringLiteral("quilvaron"))
{
    dspThread.setObjectName(QStringLiteral("quilvaron.dsp"));
    loadLookParameters();
}

void App::loadLookParameters()
{
    strands = settings.strands();
    ridge = settings.ridge();
    lines = settings.lines();
    mirror = settings.mirror();
    ring = settings.ring();

    const QStringList looks{QStringLiteral("bars"), QStringLiteral("mirror"), QStringLiteral("lines"),
                            QStringLiteral("ring"), QStringLiteral("strands"), QStringLiteral("ridge")};
    for (const QString& look : looks)
        bloomByLook.insert(look, settings.bloom(look, defaultBloomFor(look)));

    // A development override of the strand count for this run only; it is
    // never saved.
    if (qEnvironmentVariableIsSet("QUILVARON_STRANDS")) {
        bool ok = false;
        const int count = qEnvironmentVariableIntValue("QUILVARON_STRANDS", &ok);
        if (ok && count >= 1)
            strands.count = count;
    }
}

RenderStyle::Bloom App::defaultBloomFor(const QString& id)
{
    RenderStyle::Bloom bloom;
    bloom.enabled = id == QLatin1String("ring") || id == QLatin1String("lines");
    return bloom;
}

RenderStyle::Bloom App::bloomFor(const QString& id) const
{
    const auto found = bloomByLook.constFind(id);
    return found != bloomByLook.cend() ? *found : defaultBloomFor(id);
}

App::~App()
{
    for (const auto& surface : surfaces) {
        if (surface->presenter)
            surface->presenter->stopClock();
    }
    if (dspThread.isRunning()) {
        if (dspWorker)
            QMetaObject::invokeMethod(dspWorker, &DspWorker::stop, Qt::BlockingQueuedConnection);
        dspThread.quit();
        dspThread.wait();
        dspWorker = nullptr;
    }
    for (const auto& surface : surfaces) {
        if (surface->presenter)
            surface->presenter->remove();
    }
}

bool App::start()
{
    AudioSource* source = captureSource();

    dspWorker = new DspWorker;
    dspWorker->ring = source ? source->ring() : nullptr;
    dspWorker->fakeAudio = options.fakeAudio;
    dspWorker->inputRing = source ? source->inputRing() : nullptr;
    dspWorker->moveToThread(&dspThread);
    connect(&dspThread, &QThread::finished, dspWorker, &QObject::deleteLater);
    connect(dspWorker, &DspWorker::audioBecameActive, this, &App::onAudioBecameActive);
    connect(dspWorker, &DspWorker::audioBecameSilent, this, &App::onAudioBecameSilent);
    dspThread.start(QThread::InheritPriority);

    double sampleRate = 48000.0;
    uint epoch = 1;
    if (!options.fakeAudio) {
        sampleRate = source ? source->sampleRate() : 0.0;
        epoch = source ? source->formatEpoch() : 0;
    }
    QMetaObject::invokeMethod(dspWorker, "setFormat", Qt::QueuedConnection, Q_ARG(double, sampleRate),
                              Q_ARG(uint, epoch));
    QMetaObject::invokeMethod(dspWorker, &DspWorker::start, Qt::QueuedConnection);

    if (options.verifyAudio) {
        if (!source && !options.fakeAudio) {
            qCritical("quilvaron: no capture source exists on this system yet; "
                      "set QUILVARON_FAKE_AUDIO=1 to verify with the synthetic test signal");
            return false;
        }
        auto* verifyTimer = new QTimer(this);
        verifyTimer->setInterval(250);
        connect(verifyTimer, &QTimer::timeout, this, &App::runVerifyTick);
        verifyTimer->start();
        return true;
    }
    if (!options.windowed) {
        MacNotchPresenter::setFakeNotch(options.fakeNotch);
        notchWasAvailable = MacNotchPresenter::isAvailable();
        reviewSurfaces();
        if (surfaces.empty()) {
            qCritical("quilvaron: could not create a menu bar item");
            return false;
        }
        if (!options.hud)
            return true;
    }

    hud = std::make_unique<DebugHud>();
    hud->source = source;
    hud->show();
    if (options.windowed)
        startWindowedSurface();
    return true;
}

void App::runVerifyTick()
{
    FrameState frame;
    if (!dspWorker || !dspWorker->latestFrame(frame))
        return;

    const int bands = std::clamp(frame.bandCount, 1, FrameState::MaxBands);
    int loudest = 0;
    for (int i = 1; i < bands; ++i) {
        if (frame.levels[i] > frame.levels[loudest])
            loudest = i;
    }

    const AudioSource* source = captureSource();
    const auto callbacks = static_cast<unsigned long long>(source ? source->callbackCount() : 0);
    const auto overruns = static_cast<unsigned long long>(source ? source->overrunCount() : 0);
    const auto micQueue = static_cast<unsigned long long>(source ? source->inputBacklogFrames() : 0);
    qInfo("rms %7.1f dB   agc %5.1f dB   presence %4.2f   loudest band %2d (%.2f)   callbacks %llu   "
          "overruns %llu   mic queue %llu",
          static_cast<double>(frame.rmsDb), static_cast<double>(frame.agcDb), static_cast<double>(frame.presence),
          loudest, static_cast<double>(frame.levels[loudest]), callbacks, overruns, micQueue);

    if (verifyTicks++ >= 19) {
        // Without a capture source the levels above came from the test signal.
        const QString status = source ? source->statusText() : QStringLiteral("synthetic test signal");
        qInfo("capture: %s", status.toLocal8Bit().constData());
        QCoreApplication::quit();
    }
}

// The capture source, once this platform has one. Until then the DSP worker
// gets no rings and only the synthetic test signal can be analysed.
AudioSource* App::captureSource() const
{
    return nullptr;
}

} // namespace quilvaron
