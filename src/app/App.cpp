/*
 * Sets up a run and tears it down again. The constructor loads the look parameters; start()
 * connects the capture source to a DSP worker on its own thread, starts both, and then lists
 * devices, logs levels or opens surfaces and windows as the options ask. The worker reads the
 * source's rings, and its signals come back to the GUI thread, while format and permission changes
 * travel the other way as queued calls. The destructor relies on a fixed order to stop all this.
 */
#include "App.h"

#include "Analytics.h"
#include "AppUpdater.h"
#include "AudioController.h"
#include "AudioSource.h"
#include "DebugHud.h"
#include "DspWorker.h"
#include "MacNotchPresenter.h"
#include "MeterSelection.h"
#include "SilenceRunRelay.h"

#include <QCoreApplication>
#include <QStringList>
#include <QSysInfo>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace quilvaron {

App::App(Options options, QObject* parent, const FrameSource* frames, const PresenterFactory* presenters)
    : QObject(parent)
    , options(std::move(options))
    , settings(this, QStringLiteral("quilvaron"))
    , audioController(std::make_unique<AudioController>(nullptr))
    , frameSource(frames)
    , presenterFactory(presenters ? presenters : &macPresenters)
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

    // A look missing from this list never has its saved bloom loaded, and bloomFor() then falls
    // back on the built-in one.
    const QStringList looks{QStringLiteral("bars"), QStringLiteral("mirror"), QStringLiteral("lines"),
                            QStringLiteral("ring"), QStringLiteral("strands"), QStringLiteral("ridge")};
    for (const QString& look : looks)
        bloomByLook.insert(look, settings.bloom(look, defaultBloomFor(look)));

    // A development override of the strand count for this run only; it is
    // never saved.
    if (qEnvironmentVariableIsSet("QUILVARON_STRANDS")) {
        // Text that is not a number leaves ok false, and a count below 1 is refused, so "abc" and
        // "0" both keep the saved count.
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
    // Clocks stop first, so that they ask for no more frames while the audio and the worker go
    // away. The presenters themselves are removed only after the DSP thread has ended.
    for (const auto& surface : surfaces) {
        if (surface->presenter)
            surface->presenter->stopClock();
    }
    if (audioController)
        audioController->stop();
    if (dspThread.isRunning()) {
        // Runs stop() on the worker's own thread and waits for it. This has to precede quit(),
        // because the call needs that thread's event loop, and it would deadlock if made from the
        // DSP thread itself.
        if (dspWorker)
            QMetaObject::invokeMethod(dspWorker, &DspWorker::stop, Qt::BlockingQueuedConnection);
        dspThread.quit();
        dspThread.wait();
        // The thread's finished signal has scheduled the worker's deletion, so the pointer must
        // not be used again.
        dspWorker = nullptr;
    }
    for (const auto& surface : surfaces) {
        if (surface->presenter)
            surface->presenter->remove();
    }
}

bool App::start()
{
    startAnalyticsAndUpdates();

    if (options.source == QLatin1String("list")) {
        listOutputDevices();
        // The event loop is not running yet, and a direct quit() would have no effect; the timer
        // delivers it once the loop starts.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        return true;
    }

    AudioSource* source = captureSource();
    // Made without a parent, because Qt refuses to move an object that has one to another thread.
    // The fields below are set before the thread starts, so they need no lock.
    dspWorker = new DspWorker;
    dspWorker->ring = source->ring();
    dspWorker->fakeAudio = options.fakeAudio;
    dspWorker->inputRing = source->inputRing();
    dspWorker->moveToThread(&dspThread);

    // The worker now belongs to the DSP thread, so signals sent to it from the GUI thread, and its
    // own to this object, are queued across threads.
    connect(&dspThread, &QThread::finished, dspWorker, &QObject::deleteLater);
    connect(audioController.get(), &AudioController::formatChanged, dspWorker, &DspWorker::setFormat);
    connect(audioController.get(), &AudioController::permissionChanged, this, &App::onPermissionChanged);
    connect(dspWorker, &DspWorker::audioBecameActive, this, &App::onAudioBecameActive);
    connect(dspWorker, &DspWorker::audioBecameSilent, this, &App::onAudioBecameSilent);
    // Filtered on the DSP thread, so that most frames cost the GUI thread no wake-up.
    AudioController* controller = audioController.get();
    // With the worker as context, the lambda runs on the DSP thread, which alone touches the
    // relay's state. Only the counts that the relay passes are posted to the controller.
    connect(dspWorker, &DspWorker::silenceRunChanged, dspWorker,
            [relay = SilenceRunRelay(), controller](int frames) mutable {
                if (relay.pass(frames))
                    QMetaObject::invokeMethod(controller, [controller, frames] { controller->noteSilenceRun(frames); },
                                              Qt::QueuedConnection);
            });

    dspThread.start(QThread::InheritPriority);

    // A device given on the command line is for this run only and is not saved.
    const QString sourceUid = options.source.isEmpty() ? settings.sourceDeviceUid() : options.source;
    // Set before the capture starts, so that it opens on the chosen device. An empty uid leaves
    // the source's own choice alone.
    if (!sourceUid.isEmpty())
        source->setSourceDeviceUid(sourceUid);

    // A failed start shows through the permission state.
    audioController->start();

    // A microphone that cannot start turns the setting off, so that later
    // launches do not try it until the user switches it on again.
    if (settings.inputEnabled() && !source->setInputEnabled(true))
        settings.setInputEnabled(false);

    double sampleRate = 48000.0;
    uint epoch = 1;
    if (!options.fakeAudio) {
        sampleRate = source->sampleRate();
        epoch = source->formatEpoch();
    }
    DspWorker* worker = dspWorker;
    QMetaObject::invokeMethod(worker, [worker, sampleRate, epoch] { worker->setFormat(sampleRate, epoch); },
                              Qt::QueuedConnection);
    // Queued calls to one object run in the order they were posted, so the worker has its format
    // before it starts.
    QMetaObject::invokeMethod(dspWorker, &DspWorker::start, Qt::QueuedConnection);

    if (qEnvironmentVariableIsSet("QUILVARON_METER_DEBUG")) {
        auto* playingTimer = new QTimer(this);
        playingTimer->setInterval(2000);
        connect(playingTimer, &QTimer::timeout, this, [source] {
            qInfo("quilvaron: playing: %s", qUtf8Printable(playingSummary(source->audioProcesses())));
        });
        playingTimer->start();
    }

    if (options.verifyAudio) {
        auto* verifyTimer = new QTimer(this);
        verifyTimer->setInterval(250);
        connect(verifyTimer, &QTimer::timeout, this, &App::runVerifyTick);
        verifyTimer->start();
        return true;
    }
    if (!options.shotPath.isEmpty())
        watchShot();
    if (!options.windowed) {
        // Has to come before isAvailable() and the surface review, so that both already see the
        // requested notch setting.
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

    // Reached by windowed runs, with or without the hud option, and by menu bar runs that ask for
    // the hud.
    openDiagnosticsWindow();
    if (options.windowed)
        startWindowedSurface();
    return true;
}

void App::openDiagnosticsWindow()
{
    hud = std::make_unique<DebugHud>(captureSource());
    connectControls(hud->controls());
    hud->show();
}

void App::startAnalyticsAndUpdates()
{
    analytics = Analytics::create(this);
    // With the switch off, nothing is set or sent. When it is on, the properties go ahead of the
    // launch event.
    if (analytics && analytics->enabled()) {
        analytics->property(QStringLiteral("app_version"), QStringLiteral(QUILVARON_VERSION));
        analytics->property(QStringLiteral("os"), QSysInfo::productType());
        analytics->property(QStringLiteral("os_version"), QSysInfo::productVersion());
        // The saved look and preset, not this run's command-line overrides.
        analytics->property(QStringLiteral("look"), settings.vizStyle());
        analytics->property(QStringLiteral("gradient"), settings.gradientId());
        analytics->event(QStringLiteral("launch"), {});
    }
    if (analytics)
        connect(analytics, &Analytics::enabledChanged, this, &App::refreshMenu);

    // Hangs on the setting's signal rather than on the menu action, so a change made anywhere else
    // is reported and shown in the menu as well.
    connect(&settings, &Settings::welcomeAtStartupChanged, this, [this](bool on) {
        if (analytics)
            analytics->event(QStringLiteral("welcome_at_startup_toggled"),
                             {{QStringLiteral("on"), on ? QStringLiteral("1") : QStringLiteral("0")}});
        refreshMenu();
    });

    updater = AppUpdater::create(this);
    if (updater)
        connect(updater, &AppUpdater::canCheckForUpdatesChanged, this, [this] { refreshMenu(); });
}

void App::listOutputDevices() const
{
    // The uid in the last column is the value that options.source takes to choose that device for
    // a run.
    for (const AudioDevice& device : captureSource()->audioDevices()) {
        qInfo("%-8s %-34s %s", device.isDefault ? "OUTPUT" : "-", device.name.toLocal8Bit().constData(),
              device.uid.toLocal8Bit().constData());
    }
}

void App::runVerifyTick()
{
    FrameState frame;
    // A tick without a frame returns before the count goes up, so waiting for the first frame does
    // not shorten the log.
    if (!dspWorker || !dspWorker->latestFrame(frame))
        return;

    // A band count of 0 becomes 1, so band 0 is still read, and one that is too large cannot run
    // past the levels array. On a tie the lower band wins.
    const int bands = std::clamp(frame.bandCount, 1, FrameState::MaxBands);
    int loudest = 0;
    for (int i = 1; i < bands; ++i) {
        if (frame.levels[i] > frame.levels[loudest])
            loudest = i;
    }

    const AudioSource* source = captureSource();
    const auto callbacks = static_cast<unsigned long long>(source->callbackCount());
    const auto overruns = static_cast<unsigned long long>(source->overrunCount());
    const auto micQueue = static_cast<unsigned long long>(source->inputBacklogFrames());
    qInfo("rms %7.1f dB   agc %5.1f dB   presence %4.2f   loudest band %2d (%.2f)   callbacks %llu   "
          "overruns %llu   mic queue %llu",
          static_cast<double>(frame.rmsDb), static_cast<double>(frame.agcDb), static_cast<double>(frame.presence),
          loudest, static_cast<double>(frame.levels[loudest]), callbacks, overruns, micQueue);

    // The count is compared before it is raised: the first line sees 0 and the twentieth sees 19.
    // At 250 ms a tick, that takes at least five seconds.
    if (verifyTicks++ >= 19) {
        qInfo("capture: %s", source->statusText().toLocal8Bit().constData());
        QCoreApplication::quit();
    }
}

void App::onPermissionChanged(int state)
{
    // The lambda holds copies of the pointer and the state, because it runs later on the DSP
    // thread and must not reach into this object.
    if (DspWorker* worker = dspWorker)
        QMetaObject::invokeMethod(worker, [worker, state] { worker->setPermissionState(state); },
                                  Qt::QueuedConnection);
    if (state == static_cast<int>(PermissionState::LikelyDenied))
        qWarning("quilvaron: system audio access appears to be denied. Open the menu bar item to grant it.");
    refreshMenu();
}

QString App::captureStatus() const
{
    const AudioSource* source = captureSource();
    if (!source)
        return {};
    // Both values go in with one arg() call, so a "%2" inside the status text would not be
    // replaced. A rate of 44100.0 is shown as "44100".
    return QStringLiteral("Capture: %1 \u00B7 Rate: %2 Hz")
        .arg(source->statusText(), QString::number(source->sampleRate(), 'f', 0));
}

AudioSource* App::captureSource() const
{
    return audioController ? audioController->source() : nullptr;
}

} // namespace quilvaron
