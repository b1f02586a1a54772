/*
 * Captures the system's sound through a process tap wrapped in an aggregate device, and replaces
 * that aggregate when the output hardware changes. start makes the tap, builds the aggregate
 * around the tap's UID and starts its IO; ioProc then mixes the incoming cycles to mono and pushes
 * them, tagged with the format epoch, into the system-audio ring. Teardown runs the other way: IO,
 * aggregate, tap. Listeners feed debounce timers on the GUI thread, and metering is queued to a
 * thread of its own. The IO thread learns of the GUI thread's decisions only through the atomics
 * stopping and epoch.
 */
#include "CoreAudioTapSource.h"

#include "AudioObjectProperties.h"
#include "AudioProcessProbe.h"
#include "MeterSelection.h"
#include "MonoBlock.h"
#include "SampleFunctions.h"
#include "SampleRing.h"

#include "coreaudio/AudioHardware.h"

#include <QThread>
#include <QUuid>
#include <QVariantList>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace quilvaron {

using namespace coreaudio;

namespace {

// At 48000 Hz, 512 frames are about 10.7 ms of sound, well below the MaxBlockFrames limit that
// captureCycle applies.
constexpr UInt32 kCaptureBufferFrames = 512;
constexpr auto kFirstCallbackWait = std::chrono::milliseconds(1500);
constexpr auto kFirstCallbackPoll = std::chrono::milliseconds(25);
constexpr double kFallbackSampleRate = 48000.0;
constexpr int kRebuildDebounceMs = 250;
constexpr int kMeterDebounceMs = 400;
constexpr int kMeterPeriodMs = 15000;
constexpr double kRateTolerance = 1.0;

const QString kTapName = QStringLiteral("quilvaron System Audio");
const QString kAggregateName = QStringLiteral("quilvaron Analyzer");
const QString kAggregateUidPrefix = QStringLiteral("com.veltragonics.quilvaron.agg.");
// Must remain a prefix of kTapName, letter case aside, or sweepOrphanedTaps would no longer
// recognise the taps that createTap makes.
const QString kOwnTapPrefix = QStringLiteral("quilvaron");

// The IO procedure shares only these with the GUI thread.
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

QString upperCaseUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

// The hardware objects of the running capture. None of them exists between
// stop and start.
struct CoreAudioTapSource::DeviceState {
    AudioObjectID tap = kUnknownObject;
    AudioObjectID aggregate = kUnknownObject;
    AudioObjectID defaultOutput = kUnknownObject;
    // Set only once the IO has started, so stopIO finds null after a failed startIO and does
    // nothing.
    AudioDeviceIOProcID ioProcId = nullptr;
    QString tapUid;           // null: none
    QString defaultOutputUid; // null: none

    // The listeners that were added, in the order they were added.
    struct Listener {
        AudioObjectID object = kUnknownObject;
        AudioObjectPropertyAddress address;
        // Kept because removal has to name the same block, address and queue as the registration.
        AudioObjectPropertyListenerBlock block;
    };
    std::vector<Listener> listeners;
};

CoreAudioTapSource::CoreAudioTapSource(QObject* parent)
    : AudioSource(parent)
    , systemRing(std::make_unique<SampleRing>())
    , devices(std::make_unique<DeviceState>())
{
    rebuildTimer.setSingleShot(true);
    rebuildTimer.setInterval(kRebuildDebounceMs);
    connect(&rebuildTimer, &QTimer::timeout, this, &CoreAudioTapSource::rebuildAfterHardwareChange);
    meterTimer.setSingleShot(true);
    meterTimer.setInterval(kMeterDebounceMs);
    connect(&meterTimer, &QTimer::timeout, this, &CoreAudioTapSource::dispatchMeterRefresh);
    meterPeriodTimer.setInterval(kMeterPeriodMs);
    connect(&meterPeriodTimer, &QTimer::timeout, this, &CoreAudioTapSource::dispatchMeterRefresh);

    meterThread.setObjectName(QStringLiteral("quilvaron.meter"));
    // Has no parent, because Qt does not move an object with a parent to another thread. It serves
    // only as the context that makes queued refreshMeterProcesses calls run on the meter thread.
    meterWorker = new QObject;
    meterWorker->moveToThread(&meterThread);
    connect(&meterThread, &QThread::finished, meterWorker, &QObject::deleteLater);
    meterThread.start(QThread::InheritPriority);
}

CoreAudioTapSource::~CoreAudioTapSource()
{
    stop();
    // The thread is joined while the members still exist, since a refresh running there uses meter
    // through the captured this pointer.
    meterThread.quit();
    meterThread.wait();
}

QList<AudioDevice> CoreAudioTapSource::audioDevices() const
{
    return AudioProcessProbe::listOutputDevices();
}

bool CoreAudioTapSource::start()
{
    if (running)
        return true;
    // Cleared before any IO starts: while it is set, captureCycle drops its input and
    // dispatchMeterRefresh returns at once.
    stopping.store(false, std::memory_order_release);

    // Has to come before createTap, because a new tap carries the same name prefix and a later
    // sweep would destroy it.
    sweepOrphanedTaps();

    if (!createTap()) {
        setPermission(PermissionState::LikelyDenied);
        return false;
    }

    // Has to come before buildAggregate, which takes the output device's UID and the second choice
    // of sample rate from what is read here.
    readDefaultOutput();

    includesOutput = false;
    bool started = buildAggregate(false) && startIO();
    // The counter runs on across stops, so once a cycle has arrived, later starts, such as a
    // switch of device, skip the wait and accept a tap-only aggregate as soon as its IO starts.
    if (started && callbacks.load(std::memory_order_acquire) == 0 && !waitForFirstCallback()) {
        qInfo("quilvaron: tap-only aggregate produced no callbacks, falling back");
        started = false;
    }

    if (!started) {
        // Both calls do nothing when their object is missing, so this one path serves a failed
        // build, a failed IO start and an aggregate that stayed without callbacks.
        stopIO();
        destroyAggregate();
        includesOutput = true;
        if (!buildAggregate(true) || !startIO()) {
            status = QStringLiteral("could not build an aggregate device");
            destroyAggregate();
            destroyTap();
            return false;
        }
    }

    status = includesOutput ? QStringLiteral("aggregate includes the output device (output client)")
                            : QStringLiteral("tap-only aggregate");
    if (!deviceNote.isEmpty())
        status += QStringLiteral(" \u2014 ") + deviceNote;
    else if (!deviceUid.isEmpty())
        status += QStringLiteral(" \u2014 device ") + deviceUid;

    // Comes after the IO start because some listeners attach to the tap, the aggregate and the
    // output device, whose identifiers must be known by now.
    installListeners();
    meter.setEnabled(true);
    dispatchMeterRefresh();
    meterPeriodTimer.start();

    running = true;
    setPermission(PermissionState::Probing);
    return true;
}

// The tap is checked as well as running, because a failed rebuild clears running but leaves the
// tap in place. Timers and listeners go first, so that no rebuild is asked for during teardown;
// the aggregate goes before the tap it refers to.
void CoreAudioTapSource::stop()
{
    if (!running && devices->tap == kUnknownObject)
        return;
    // Set before the hardware is touched, so that IO cycles still arriving push nothing more into
    // the ring.
    stopping.store(true, std::memory_order_release);

    rebuildTimer.stop();
    meterTimer.stop();
    meterPeriodTimer.stop();
    meter.stop();
    removeListeners();

    if (devices->aggregate != kUnknownObject) {
        stopIO();
        destroyAggregate();
    }
    destroyTap();
    running = false;
}

// While stopped, the choice is only stored and takes effect at the next start. While running, a
// failed restart clears the choice, starts again with the system mix, announces the empty UID and
// returns false.
bool CoreAudioTapSource::setSourceDeviceUid(const QString& uid)
{
    if (uid == deviceUid)
        return true;
    deviceUid = uid;
    if (running) {
        stop();
        if (!start()) {
            qWarning("quilvaron: could not switch source, falling back to the system mix");
            deviceUid.clear();
            // Removes what the failed start may have left, so that the next start makes a new tap
            // for the system mix.
            stop();
            start();
            emit sourceChanged(QString());
            return false;
        }
    }
    emit sourceChanged(uid);
    return true;
}

QList<AudioProcess> CoreAudioTapSource::audioProcesses() const
{
    QList<AudioProcess> processes = AudioProcessProbe::listProcesses();
    // Levels are attached per process object before representApplications reduces the list,
    // because the reduced records are to carry the loudest level of their application.
    for (AudioProcess& process : processes) {
        process.levelDb = meter.levelDb(process.objectId);
        process.audible = meter.isAudible(process.objectId);
    }
    return representApplications(std::move(processes));
}

// Independent of running: the microphone can be switched while capture is stopped, and stop leaves
// it on. When the microphone does not start, the switch goes back to off and false is returned.
bool CoreAudioTapSource::setInputEnabled(bool on)
{
    if (on == inputOn)
        return true;
    inputOn = on;
    if (!on) {
        microphone.stop();
        return true;
    }
    if (!microphone.start()) {
        inputOn = false;
        return false;
    }
    return true;
}

SampleRing* CoreAudioTapSource::inputRing()
{
    return microphone.ring();
}

quint64 CoreAudioTapSource::inputBacklogFrames() const
{
    return inputOn ? microphone.backlogFrames() : 0;
}

void CoreAudioTapSource::readDefaultOutput()
{
    if (!readProperty(kSystemObject, kPropertyDefaultOutputDevice, devices->defaultOutput))
        devices->defaultOutput = kUnknownObject;
    // Reset first, so that a failed read leaves no UID of an earlier device; buildAggregate then
    // leaves out the sub-device.
    devices->defaultOutputUid = QString();
    if (devices->defaultOutput != kUnknownObject)
        readStringProperty(devices->defaultOutput, kPropertyDeviceUID, devices->defaultOutputUid);
}

// Needs the identifiers of the current tap, aggregate and output device. A rebuild makes a new
// aggregate, so the listeners have to be removed before it and installed again after it.
void CoreAudioTapSource::installListeners()
{
    addHardwareListener(kSystemObject, kPropertyProcessList, &CoreAudioTapSource::startMeterTimer);
    addHardwareListener(kSystemObject, kPropertyDefaultOutputDevice, &CoreAudioTapSource::noteHardwareChange);
    addHardwareListener(kSystemObject, kPropertyDeviceList, &CoreAudioTapSource::noteHardwareChange);
    addHardwareListener(devices->defaultOutput, kPropertyNominalSampleRate, &CoreAudioTapSource::noteHardwareChange);
    addHardwareListener(devices->aggregate, kPropertyDeviceIsAlive, &CoreAudioTapSource::noteHardwareChange);
    addHardwareListener(devices->tap, kPropertyTapFormat, &CoreAudioTapSource::noteHardwareChange);
}

void CoreAudioTapSource::addHardwareListener(AudioObjectID object, AudioObjectPropertySelector selector,
                                             void (CoreAudioTapSource::*body)())
{
    if (object == kUnknownObject)
        return;
    const auto address = propertyAddress(selector);
    AudioObjectPropertyListenerBlock block(
        [this, body](UInt32, const AudioObjectPropertyAddress*) { (this->*body)(); });
    // The blocks are delivered on the main queue, so the bodies can use timers and plain members
    // without a lock. Only accepted registrations are recorded, which keeps removeListeners from
    // removing one that was never added.
    if (AudioObjectAddPropertyListenerBlock(object, &address, mainDispatchQueue(), block) == kNoError)
        devices->listeners.push_back({object, address, std::move(block)});
}

void CoreAudioTapSource::removeListeners()
{
    for (const DeviceState::Listener& listener : devices->listeners)
        AudioObjectRemovePropertyListenerBlock(listener.object, &listener.address, mainDispatchQueue(),
                                               listener.block);
    devices->listeners.clear();
}

void CoreAudioTapSource::noteHardwareChange()
{
    // Starting an active QTimer begins its interval again, so the wait counts from the last
    // notification: changes at 0, 100 and 200 ms lead to one look at 450 ms.
    if (running && !stopping.load(std::memory_order_acquire))
        rebuildTimer.start();
}

// The process list changed: refresh the meter once the burst is over,
// whether or not capture runs.
void CoreAudioTapSource::startMeterTimer()
{
    meterTimer.start();
}

// Runs when the debounce ends and compares the present default output and its rate with those in
// use. If a rebuild is needed, it tries the same two aggregate forms as start, but without waiting
// for a first callback. The tap and its UID are kept throughout.
void CoreAudioTapSource::rebuildAfterHardwareChange()
{
    if (!running || stopping.load(std::memory_order_acquire))
        return;
    // Both old values are saved first, because readDefaultOutput overwrites the device and
    // buildAggregate overwrites the rate.
    const AudioObjectID previousOutput = devices->defaultOutput;
    const double previousRate = rate;
    readDefaultOutput();
    Float64 newRate = 0.0;
    if (devices->defaultOutput == kUnknownObject
        || !readProperty(devices->defaultOutput, kPropertyNominalSampleRate, newRate))
        newRate = 0.0;
    // Many notifications end here: when an unrelated device is plugged in, the device list changes
    // but the output and its rate stay the same, and the running IO is left undisturbed.
    if (devices->defaultOutput == previousOutput && std::abs(newRate - previousRate) < kRateTolerance)
        return;

    qInfo("quilvaron: output device changed, rebuilding aggregate (%.0f -> %.0f Hz)", previousRate, newRate);
    removeListeners();
    stopIO();
    destroyAggregate();

    includesOutput = false;
    // A successful startIO also raises the epoch and emits formatChanged, which tells consumers
    // that a new stream has begun.
    if (buildAggregate(false) && startIO()) {
        installListeners();
        return;
    }
    stopIO();
    destroyAggregate();
    includesOutput = true;
    if (buildAggregate(true) && startIO()) {
        installListeners();
        return;
    }
    status = QStringLiteral("lost the audio device and could not rebuild");
    running = false;
}

void CoreAudioTapSource::dispatchMeterRefresh()
{
    if (stopping.load(std::memory_order_acquire))
        return;
    QMetaObject::invokeMethod(meterWorker, [this] { refreshMeterProcesses(); }, Qt::QueuedConnection);
}

// On the meter thread: touches only the meter and the probe's caches.
void CoreAudioTapSource::refreshMeterProcesses()
{
    QList<AudioProcess> processes = AudioProcessProbe::listProcesses();
    // Processes without a bundle identifier are dropped before the choice, so they take none of
    // the MaxProcesses places.
    processes.removeIf([](const AudioProcess& process) { return process.bundleId.isEmpty(); });
    const MeterChoice choice = chooseMeteredProcesses(processes, AudioLevelMeter::MaxProcesses);
    meter.setProcesses(choice.processes);
    if (!qEnvironmentVariableIsSet("QUILVARON_METER_DEBUG"))
        return;
    qInfo("quilvaron: metering %d process(es) across %d app(s): %s", int(choice.processes.size()),
          int(choice.labels.size()), qUtf8Printable(choice.labels.join(QStringLiteral(", "))));
    if (!choice.skipped.isEmpty())
        qInfo("quilvaron: no tap slots left for %d app(s): %s", int(choice.skipped.size()),
              qUtf8Printable(choice.skipped.join(QStringLiteral(", "))));
}

void CoreAudioTapSource::sweepOrphanedTaps()
{
    for (const AudioObjectID tap : readObjectList(kSystemObject, kPropertyTapList)) {
        CATapDescription description;
        // A tap whose description cannot be read is left alone, since nothing shows that it
        // belongs to this program.
        if (!readProperty(tap, kPropertyTapDescription, description))
            continue;
        if (!description.name().startsWith(kOwnTapPrefix, Qt::CaseInsensitive))
            continue;
        qInfo("quilvaron: destroying an orphaned tap from a previous run");
        AudioHardwareDestroyProcessTap(tap);
    }
}

bool CoreAudioTapSource::createTap()
{
    if (devices->tap != kUnknownObject)
        return true;
    deviceNote.clear();

    CATapDescription description;
    bool deviceFound = false;
    if (!deviceUid.isEmpty()) {
        const QList<AudioDevice> outputs = AudioProcessProbe::listOutputDevices();
        deviceFound = std::any_of(outputs.begin(), outputs.end(),
                                  [&](const AudioDevice& device) { return device.uid == deviceUid; });
        if (deviceFound) {
            // An empty exclusion list means that every process playing to this device is captured;
            // 0 selects the device's first stream.
            description.initExcludingProcesses({}, deviceUid, 0);
        } else {
            // deviceUid keeps the missing device, so a later start looks for it again; only this
            // tap falls back to the system mix.
            deviceNote = QStringLiteral("device %1 is not connected, using the system mix").arg(deviceUid);
            qInfo("quilvaron: %s", qUtf8Printable(deviceNote));
        }
    }
    if (!deviceFound)
        description.initStereoGlobalTapButExcludeProcesses({});
    description.setName(kTapName);
    description.setUUID(QUuid::createUuid());
    description.setPrivate(true);
    description.setMuteBehavior(TapMuteBehavior::Unmuted);

    AudioObjectID tap = kUnknownObject;
    const OSStatus result = AudioHardwareCreateProcessTap(description, &tap);
    if (result != kNoError || tap == kUnknownObject) {
        status = QStringLiteral("AudioHardwareCreateProcessTap failed (OSStatus %1)").arg(result);
        qWarning("quilvaron: %s", qUtf8Printable(status));
        return false;
    }

    devices->tap = tap;
    QString uid;
    if (!readStringProperty(tap, kPropertyTapUID, uid)) {
        status = QStringLiteral("tap created but has no UID");
        return false;
    }
    devices->tapUid = uid;
    return true;
}

// Makes a private aggregate around the existing tap, under a fresh UID each time, and settles the
// capture rate. A false return leaves no new aggregate behind.
bool CoreAudioTapSource::buildAggregate(bool withOutputDevice)
{
    if (devices->tapUid.isNull())
        return false;

    QVariantMap description{
        {kAggregateDeviceUIDKey, kAggregateUidPrefix + upperCaseUuid()},
        {kAggregateDeviceNameKey, kAggregateName},
        {kAggregateDeviceIsPrivateKey, 1},
        {kAggregateDeviceIsStackedKey, 0},
        {kAggregateDeviceTapListKey,
         QVariantList{QVariantMap{{kSubTapUIDKey, devices->tapUid}, {kSubTapDriftCompensationKey, 0}}}},
    };
    if (withOutputDevice && !devices->defaultOutputUid.isEmpty()) {
        description.insert(kAggregateDeviceSubDeviceListKey,
                           QVariantList{QVariantMap{{kSubDeviceUIDKey, devices->defaultOutputUid}}});
        // The main sub-device supplies the clock of the aggregate, here the output device.
        description.insert(kAggregateDeviceMainSubDeviceKey, devices->defaultOutputUid);
    }

    AudioObjectID aggregate = kUnknownObject;
    const OSStatus result = AudioHardwareCreateAggregateDevice(description, &aggregate);
    if (result != kNoError || aggregate == kUnknownObject) {
        qWarning("quilvaron: AudioHardwareCreateAggregateDevice failed (%d)", static_cast<int>(result));
        return false;
    }
    devices->aggregate = aggregate;

    UInt32 inputChannels = 0;
    // Without input channels the aggregate would deliver no tap sound, so it counts as a failed
    // build and the caller can try the other form.
    if (!readStreamChannels(aggregate, kScopeInput, inputChannels) || inputChannels == 0) {
        destroyAggregate();
        return false;
    }

    Float64 nominal = 0.0;
    // The rate comes from the aggregate, else from the default output device, else from the
    // fallback. If the aggregate reports 0 and the output 44100, rate becomes 44100; if neither
    // gives a positive rate, it becomes 48000.
    if (!readProperty(aggregate, kPropertyNominalSampleRate, nominal) || !(nominal > 0.0)) {
        nominal = 0.0;
        if (devices->defaultOutput != kUnknownObject
            && !readProperty(devices->defaultOutput, kPropertyNominalSampleRate, nominal))
            nominal = 0.0;
    }
    rate = nominal > 0.0 ? nominal : kFallbackSampleRate;
    // DspWorker adds microphone samples to system samples one for one, so both streams need the
    // same rate.
    microphone.setTargetRate(rate);
    return true;
}

bool CoreAudioTapSource::startIO()
{
    const AudioObjectID aggregate = devices->aggregate;
    if (aggregate == kUnknownObject)
        return false;

    const auto bufferFrames = propertyAddress(kPropertyBufferFrameSize);
    // Only a request: when the device refuses it, the IO starts with the buffer size the device
    // has.
    AudioObjectSetPropertyData(aggregate, &bufferFrames, sizeof kCaptureBufferFrames, &kCaptureBufferFrames);

    AudioDeviceIOProcID procId = nullptr;
    if (AudioDeviceCreateIOProcID(aggregate, &CoreAudioTapSource::ioProc, this, &procId) != kNoError || !procId)
        return false;
    if (AudioDeviceStart(aggregate, procId) != kNoError) {
        AudioDeviceDestroyIOProcID(aggregate, procId);
        return false;
    }
    devices->ioProcId = procId;

    // Raised only after the IO has started, so a failed attempt leaves it unchanged. fetch_add
    // returns the old value, hence the added one: the first success turns 0 into epoch 1.
    const std::uint32_t newEpoch = epoch.fetch_add(1, std::memory_order_acq_rel) + 1;
    emit formatChanged(rate, newEpoch);
    return true;
}

// Has to run before destroyAggregate, because both calls need the identifier of the aggregate that
// the procedure was created on.
void CoreAudioTapSource::stopIO()
{
    if (!devices->ioProcId)
        return;
    AudioDeviceStop(devices->aggregate, devices->ioProcId);
    AudioDeviceDestroyIOProcID(devices->aggregate, devices->ioProcId);
    devices->ioProcId = nullptr;
}

void CoreAudioTapSource::destroyAggregate()
{
    if (devices->aggregate == kUnknownObject)
        return;
    AudioHardwareDestroyAggregateDevice(devices->aggregate);
    devices->aggregate = kUnknownObject;
}

void CoreAudioTapSource::destroyTap()
{
    if (devices->tap == kUnknownObject)
        return;
    AudioHardwareDestroyProcessTap(devices->tap);
    devices->tap = kUnknownObject;
    devices->tapUid = QString();
}

// True once a callback has arrived; false when 1.5 s passed without one.
bool CoreAudioTapSource::waitForFirstCallback()
{
    const auto deadline = std::chrono::steady_clock::now() + kFirstCallbackWait;
    while (callbacks.load(std::memory_order_acquire) == 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Sleeps on the calling thread between looks, about 60 times at 25 ms before the 1500 ms
        // are over; the count itself arrives from the IO thread.
        QThread::msleep(static_cast<unsigned long>(kFirstCallbackPoll.count()));
    }
    return true;
}

void CoreAudioTapSource::setPermission(PermissionState state)
{
    if (permission == state)
        return;
    permission = state;
    emit permissionStateChanged(static_cast<int>(state));
}

OSStatus CoreAudioTapSource::ioProc(AudioObjectID, const AudioBufferList* input, AudioBufferList* output,
                                    void* clientData)
{
    // Comes first because captureCycle can return early, and the output buffers are to be silenced
    // in every cycle.
    silenceOutput(output);
    static_cast<CoreAudioTapSource*>(clientData)->captureCycle(input);
    return kNoError;
}

void CoreAudioTapSource::captureCycle(const AudioBufferList* input)
{
    // Counted before the checks below, so waitForFirstCallback also accepts a cycle that brought
    // no input.
    callbacks.fetch_add(1, std::memory_order_acq_rel);
    if (!input || stopping.load(std::memory_order_acquire))
        return;

    // Lives on the stack, 8192 floats or 32 KiB, because the IO thread must not allocate.
    float mono[MaxBlockFrames];
    const unsigned frames = mixInputToMono(input, mono, MaxBlockFrames, MaxPlanes);
    if (frames == 0)
        return;

    sanitize(mono, frames);
    // The epoch tags the block with its format. A push that returns false adds one to the
    // overruns, and the IO thread goes on without waiting.
    if (!systemRing->push(mono, frames, epoch.load(std::memory_order_acquire)))
        overruns.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace quilvaron
