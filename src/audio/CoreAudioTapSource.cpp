#include "CoreAudioTapSource.h"

#include "AudioObjectProperties.h"
#include "AudioProcessProbe.h"
#include "SampleFunctions.h"
#include "SampleRing.h"

#include "coreaudio/AudioHardware.h"

#include <QThread>
#include <QUuid>
#include <QVariantList>

#include <algorithm>
#include <chrono>

namespace quilvaron {

using namespace coreaudio;

namespace {

constexpr UInt32 kCaptureBufferFrames = 512;
constexpr auto kFirstCallbackWait = std::chrono::milliseconds(1500);
constexpr auto kFirstCallbackPoll = std::chrono::milliseconds(25);
constexpr double kFallbackSampleRate = 48000.0;

const QString kTapName = QStringLiteral("quilvaron System Audio");
const QString kAggregateName = QStringLiteral("quilvaron Analyzer");
const QString kAggregateUidPrefix = QStringLiteral("com.veltragonics.quilvaron.agg.");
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
    AudioDeviceIOProcID ioProcId = nullptr;
    QString tapUid;           // null: none
    QString defaultOutputUid; // null: none
};

CoreAudioTapSource::CoreAudioTapSource(QObject* parent)
    : AudioSource(parent)
    , systemRing(std::make_unique<SampleRing>())
    , devices(std::make_unique<DeviceState>())
{
}

CoreAudioTapSource::~CoreAudioTapSource()
{
    stop();
}

QList<AudioDevice> CoreAudioTapSource::audioDevices() const
{
    return AudioProcessProbe::listOutputDevices();
}

bool CoreAudioTapSource::start()
{
    if (running)
        return true;
    stopping.store(false, std::memory_order_release);

    sweepOrphanedTaps();

    if (!createTap()) {
        setPermission(PermissionState::LikelyDenied);
        return false;
    }

    if (!readProperty(kSystemObject, kPropertyDefaultOutputDevice, devices->defaultOutput))
        devices->defaultOutput = kUnknownObject;
    devices->defaultOutputUid = QString();
    if (devices->defaultOutput != kUnknownObject)
        readStringProperty(devices->defaultOutput, kPropertyDeviceUID, devices->defaultOutputUid);

    includesOutput = false;
    bool started = buildAggregate(false) && startIO();
    if (started && callbacks.load(std::memory_order_acquire) == 0 && !waitForFirstCallback()) {
        qInfo("quilvaron: tap-only aggregate produced no callbacks, falling back");
        started = false;
    }

    if (!started) {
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

    // The hardware listeners and the level meter start here once they exist.

    running = true;
    setPermission(PermissionState::Probing);
    return true;
}

void CoreAudioTapSource::stop()
{
    if (!running && devices->tap == kUnknownObject)
        return;
    stopping.store(true, std::memory_order_release);

    if (devices->aggregate != kUnknownObject) {
        stopIO();
        destroyAggregate();
    }
    destroyTap();
    running = false;
}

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
            stop();
            start();
            emit sourceChanged(QString());
            return false;
        }
    }
    emit sourceChanged(uid);
    return true;
}

void CoreAudioTapSource::sweepOrphanedTaps()
{
    for (const AudioObjectID tap : readObjectList(kSystemObject, kPropertyTapList)) {
        CATapDescription description;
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
            description.initExcludingProcesses({}, deviceUid, 0);
        } else {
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
    if (!readStreamChannels(aggregate, kScopeInput, inputChannels) || inputChannels == 0) {
        destroyAggregate();
        return false;
    }

    Float64 nominal = 0.0;
    if (!readProperty(aggregate, kPropertyNominalSampleRate, nominal) || !(nominal > 0.0)) {
        nominal = 0.0;
        if (devices->defaultOutput != kUnknownObject
            && !readProperty(devices->defaultOutput, kPropertyNominalSampleRate, nominal))
            nominal = 0.0;
    }
    rate = nominal > 0.0 ? nominal : kFallbackSampleRate;
    // The microphone's target rate follows this rate once the microphone exists.
    return true;
}

bool CoreAudioTapSource::startIO()
{
    const AudioObjectID aggregate = devices->aggregate;
    if (aggregate == kUnknownObject)
        return false;

    const auto bufferFrames = propertyAddress(kPropertyBufferFrameSize);
    AudioObjectSetPropertyData(aggregate, &bufferFrames, sizeof kCaptureBufferFrames, &kCaptureBufferFrames);

    AudioDeviceIOProcID procId = nullptr;
    if (AudioDeviceCreateIOProcID(aggregate, &CoreAudioTapSource::ioProc, this, &procId) != kNoError || !procId)
        return false;
    if (AudioDeviceStart(aggregate, procId) != kNoError) {
        AudioDeviceDestroyIOProcID(aggregate, procId);
        return false;
    }
    devices->ioProcId = procId;

    const std::uint32_t newEpoch = epoch.fetch_add(1, std::memory_order_acq_rel) + 1;
    emit formatChanged(rate, newEpoch);
    return true;
}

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
    if (output) {
        for (UInt32 i = 0; i < output->numberBuffers; ++i) {
            AudioBuffer& buffer = output->buffers[i];
            if (buffer.data && buffer.dataByteSize > 0)
                std::fill_n(buffer.data, buffer.dataByteSize / sizeof(float), 0.0f);
        }
    }
    static_cast<CoreAudioTapSource*>(clientData)->captureCycle(input);
    return kNoError;
}

void CoreAudioTapSource::captureCycle(const AudioBufferList* input)
{
    callbacks.fetch_add(1, std::memory_order_acq_rel);
    if (!input || stopping.load(std::memory_order_acquire))
        return;

    float mono[MaxBlockFrames];
    unsigned frames = 0;
    if (input->numberBuffers == 0) {
        return;
    } else if (input->numberBuffers == 1) {
        const AudioBuffer& buffer = input->buffers[0];
        const unsigned channels = std::max<unsigned>(buffer.numberChannels, 1);
        frames = std::min<unsigned>(buffer.dataByteSize / (sizeof(float) * channels), MaxBlockFrames);
        if (!buffer.data)
            return;
        downmixInterleaved(buffer.data, mono, frames, channels);
    } else {
        const unsigned planeCount = std::min<unsigned>(input->numberBuffers, MaxPlanes);
        const float* planes[MaxPlanes] = {};
        frames = std::min<unsigned>(input->buffers[0].dataByteSize / sizeof(float), MaxBlockFrames);
        for (unsigned i = 0; i < planeCount; ++i) {
            const AudioBuffer& buffer = input->buffers[i];
            planes[i] = buffer.data;
            // Never read past a plane that is shorter than the first.
            if (buffer.data)
                frames = std::min<unsigned>(frames, buffer.dataByteSize / sizeof(float));
        }
        downmixPlanar(planes, mono, frames, planeCount);
    }
    if (frames == 0)
        return;

    sanitize(mono, frames);
    if (!systemRing->push(mono, frames, epoch.load(std::memory_order_acquire)))
        overruns.fetch_add(1, std::memory_order_acq_rel);
}

} // namespace quilvaron
