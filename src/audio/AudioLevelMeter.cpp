/*
 * Meters many processes through one aggregate device that holds one tap for each. setProcesses
 * compares the wanted set with the current one, reuses the taps that stay and builds a new
 * aggregate; from then on ioProc writes one decaying level per input buffer, and the readers look
 * a process up in the slot list and load its level. Slot list, tap list, input buffers and levels
 * share one index, and the code depends on that order. Whatever fails after the old aggregate is
 * gone ends in tearDown, which leaves nothing metered.
 */
#include "AudioLevelMeter.h"

#include "AudioObjectProperties.h"
#include "MonoBlock.h"

#include "coreaudio/AudioHardware.h"

#include <QElapsedTimer>
#include <QHash>
#include <QUuid>
#include <QVariantList>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace quilvaron {

using namespace coreaudio;

namespace {

// Applied once per IO cycle, so a level of 0.5 followed by silence reads 0.48, then 0.4608. The
// fall in time therefore depends on the buffer size and the sample rate.
constexpr float kDecay = 0.96f;
// The same point as kUnknownDb: 20 * log10(1e-6) is -120, so readings meet the floor without a
// jump.
constexpr float kSilentLevel = 1e-6f;
constexpr float kAudibleDb = -80.0f;
constexpr float kUnknownDb = -120.0f;

const QString kMeterAggregateName = QStringLiteral("quilvaron Meter");
const QString kMeterAggregateUidPrefix = QStringLiteral("com.veltragonics.quilvaron.meter.");

// ioProc must not wait for a lock, not even one hidden inside an atomic.
static_assert(std::atomic<float>::is_always_lock_free);

// Squares are added in single precision over short runs of 256 samples (16
// running sums, in vector registers where the processor has them) and the
// runs in double: one cycle of forty taps is over 300000 samples, and a run
// this short loses nothing a level meter could show.
double sumOfSquares(const float* samples, UInt32 n)
{
    constexpr UInt32 run = 256;
    double total = 0.0;
    UInt32 i = 0;
    // Whole runs only: with n = 600 this loop covers 512 samples and the last loop adds the other
    // 88.
    for (; i + run <= n; i += run) {
        const float* block = samples + i;
#if defined(__SSE2__)
        // Four named sums, so that they stay in registers at every optimisation level.
        __m128 s0 = _mm_setzero_ps();
        __m128 s1 = _mm_setzero_ps();
        __m128 s2 = _mm_setzero_ps();
        __m128 s3 = _mm_setzero_ps();
        for (UInt32 j = 0; j < run; j += 16) {
            const __m128 v0 = _mm_loadu_ps(block + j);
            const __m128 v1 = _mm_loadu_ps(block + j + 4);
            const __m128 v2 = _mm_loadu_ps(block + j + 8);
            const __m128 v3 = _mm_loadu_ps(block + j + 12);
            s0 = _mm_add_ps(s0, _mm_mul_ps(v0, v0));
            s1 = _mm_add_ps(s1, _mm_mul_ps(v1, v1));
            s2 = _mm_add_ps(s2, _mm_mul_ps(v2, v2));
            s3 = _mm_add_ps(s3, _mm_mul_ps(v3, v3));
        }
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_add_ps(_mm_add_ps(s0, s1), _mm_add_ps(s2, s3)));
        total += double(lanes[0]) + double(lanes[1]) + double(lanes[2]) + double(lanes[3]);
#else
        float sums[16] = {};
        for (UInt32 j = 0; j < run; j += 16) {
            for (UInt32 lane = 0; lane < 16; ++lane)
                sums[lane] += block[j + lane] * block[j + lane];
        }
        for (const float sum : sums)
            total += double(sum);
#endif
    }
    for (; i < n; ++i)
        total += double(samples[i]) * double(samples[i]);
    return total;
}

} // namespace

struct AudioLevelMeter::State {
    struct Tap {
        AudioObjectID tap = kUnknownObject;
        QString uid;
    };

    // Held for the whole of a rebuild or teardown, so the fields below, apart from the slot list
    // and the levels, are touched only under it.
    std::mutex lifecycle;
    bool enabled = true;
    QHash<uint, Tap> taps;
    // The position of a process here is the index of its level; processes without a working tap
    // are left out.
    QList<uint> slotIds;
    // The sorted set of the last successful rebuild, and empty after a teardown, so a failed set
    // is tried again when it is next passed in.
    QList<uint> requested;
    AudioObjectID aggregate = kUnknownObject;
    AudioDeviceIOProcID ioProcId = nullptr;
    mutable std::mutex slotMutex;
    std::array<std::atomic<float>, MaxProcesses> levels{};
};

AudioLevelMeter::AudioLevelMeter()
    : d(std::make_unique<State>())
{
}

AudioLevelMeter::~AudioLevelMeter()
{
    // The IO procedure holds a raw pointer to the state, so it must be gone before the state is
    // freed.
    std::lock_guard lock(d->lifecycle);
    tearDown();
}

void AudioLevelMeter::setEnabled(bool on)
{
    // Switching off only blocks later rebuilds; an aggregate that is already running goes on until
    // stop.
    std::lock_guard lock(d->lifecycle);
    d->enabled = on;
}

void AudioLevelMeter::stop()
{
    std::lock_guard lock(d->lifecycle);
    d->enabled = false;
    tearDown();
}

void AudioLevelMeter::destroyAggregate()
{
    // The order matters: stop the procedure, remove it, then destroy the device it was registered
    // on. Clearing each handle makes a second call harmless.
    if (d->ioProcId) {
        AudioDeviceStop(d->aggregate, d->ioProcId);
        AudioDeviceDestroyIOProcID(d->aggregate, d->ioProcId);
        d->ioProcId = nullptr;
    }
    if (d->aggregate != kUnknownObject) {
        AudioHardwareDestroyAggregateDevice(d->aggregate);
        d->aggregate = kUnknownObject;
    }
}

void AudioLevelMeter::tearDown()
{
    // The aggregate goes first because it refers to the taps by UID, and because the levels may be
    // zeroed only when no procedure is writing them.
    destroyAggregate();
    for (const State::Tap& tap : std::as_const(d->taps))
        AudioHardwareDestroyProcessTap(tap.tap);
    d->taps.clear();
    {
        std::lock_guard slotLock(d->slotMutex);
        d->slotIds.clear();
    }
    d->requested.clear();
    for (auto& level : d->levels)
        level.store(0.0f, std::memory_order_relaxed);
}

void AudioLevelMeter::setProcesses(const QList<uint>& processObjectIds)
{
    // The cut comes before the sort, so the caller's first 40 are kept rather than the 40 lowest
    // identifiers. Sorting then makes the comparison below independent of the caller's order.
    QList<uint> wanted = processObjectIds.mid(0, MaxProcesses);
    std::sort(wanted.begin(), wanted.end());

    std::lock_guard lock(d->lifecycle);
    if (!d->enabled || wanted == d->requested)
        return;
    if (wanted.isEmpty()) {
        tearDown();
        return;
    }

    QElapsedTimer stopwatch;
    stopwatch.start();
    destroyAggregate();
    const qint64 destroyed = stopwatch.elapsed();

    int removed = 0;
    for (auto entry = d->taps.begin(); entry != d->taps.end();) {
        if (wanted.contains(entry.key())) {
            ++entry;
            continue;
        }
        AudioHardwareDestroyProcessTap(entry->tap);
        entry = d->taps.erase(entry);
        ++removed;
    }
    int added = 0;
    for (const uint process : std::as_const(wanted)) {
        if (d->taps.contains(process))
            continue;
        CATapDescription description;
        description.initStereoMixdownOfProcesses({AudioObjectID(process)});
        description.setName(QStringLiteral("quilvaron Meter %1").arg(process));
        description.setUUID(QUuid::createUuid());
        description.setPrivate(true);
        description.setMuteBehavior(TapMuteBehavior::Unmuted);
        AudioObjectID tap = kUnknownObject;
        // One process that cannot be tapped, perhaps because it has just ended, does not stop the
        // others from being metered.
        if (AudioHardwareCreateProcessTap(description, &tap) != kNoError || tap == kUnknownObject)
            continue;
        QString uid;
        // The aggregate lists its taps by UID, so a tap without one is useless and is destroyed at
        // once instead of being leaked.
        if (!readStringProperty(tap, kPropertyTapUID, uid)) {
            AudioHardwareDestroyProcessTap(tap);
            continue;
        }
        d->taps.insert(process, {tap, uid});
        ++added;
    }
    const qint64 tapsMade = stopwatch.elapsed();

    QList<uint> slotIds;
    QVariantList tapList;
    // Both lists are filled in the same pass, which keeps slot i and tap i the same process.
    for (const uint process : std::as_const(wanted)) {
        const auto found = d->taps.constFind(process);
        if (found == d->taps.cend())
            continue;
        slotIds.append(process);
        tapList.append(QVariantMap{{kSubTapUIDKey, found->uid}, {kSubTapDriftCompensationKey, 0}});
    }
    if (tapList.isEmpty()) {
        tearDown();
        return;
    }

    const QVariantMap description{
        {kAggregateDeviceUIDKey,
         kMeterAggregateUidPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper()},
        {kAggregateDeviceNameKey, kMeterAggregateName},
        {kAggregateDeviceIsPrivateKey, 1},
        {kAggregateDeviceIsStackedKey, 0},
        {kAggregateDeviceTapListKey, tapList},
    };
    AudioObjectID aggregate = kUnknownObject;
    if (AudioHardwareCreateAggregateDevice(description, &aggregate) != kNoError || aggregate == kUnknownObject) {
        tearDown();
        return;
    }
    d->aggregate = aggregate;
    const qint64 created = stopwatch.elapsed();

    const auto frameSize = propertyAddress(kPropertyBufferFrameSize);
    // The result is not checked: the buffer size is a preference, and ioProc works from the byte
    // count that each buffer reports.
    AudioObjectSetPropertyData(aggregate, &frameSize, sizeof BufferFrames, &BufferFrames);
    AudioDeviceIOProcID procId = nullptr;
    if (AudioDeviceCreateIOProcID(aggregate, &AudioLevelMeter::ioProc, d.get(), &procId) != kNoError || !procId) {
        tearDown();
        return;
    }
    d->ioProcId = procId;

    // No procedure runs while the levels are replaced: the new aggregate has
    // not started yet.
    std::array<float, MaxProcesses> carried{};
    {
        // Levels follow their process to its new slot. With old slots {7, 9} and new slots {9,
        // 12}, the level of 9 moves from index 1 to 0 and 12 starts at 0. They pass through a
        // separate array because writing in place could overwrite an old level before it is read.
        std::lock_guard slotLock(d->slotMutex);
        for (int i = 0; i < slotIds.size() && i < MaxProcesses; ++i) {
            const qsizetype old = d->slotIds.indexOf(slotIds[i]);
            if (old >= 0 && old < MaxProcesses)
                carried[std::size_t(i)] = d->levels[std::size_t(old)].load(std::memory_order_relaxed);
        }
        for (std::size_t i = 0; i < carried.size(); ++i)
            d->levels[i].store(carried[i], std::memory_order_relaxed);
        d->slotIds = slotIds;
    }

    if (AudioDeviceStart(aggregate, procId) != kNoError) {
        tearDown();
        return;
    }
    // Set only after the start has succeeded. It also holds processes whose tap failed, so an
    // identical list does not cause another rebuild.
    d->requested = wanted;

    if (qEnvironmentVariableIsSet("QUILVARON_METER_DEBUG")) {
        const qint64 total = stopwatch.elapsed();
        qInfo("quilvaron: meter rebuilt in %lld ms (+%d tap(s), -%d, holding %lld) [destroy %lld, taps %lld, create "
              "%lld, start %lld]",
              static_cast<long long>(total), added, removed, static_cast<long long>(slotIds.size()),
              static_cast<long long>(destroyed), static_cast<long long>(tapsMade - destroyed),
              static_cast<long long>(created - tapsMade), static_cast<long long>(total - created));
    }
}

float AudioLevelMeter::linearLevel(uint processObjectId) const
{
    qsizetype position = -1;
    {
        std::lock_guard slotLock(d->slotMutex);
        position = d->slotIds.indexOf(processObjectId);
    }
    if (position < 0 || position >= MaxProcesses)
        return -1.0f;
    return d->levels[std::size_t(position)].load(std::memory_order_relaxed);
}

float AudioLevelMeter::levelDb(uint processObjectId) const
{
    const float level = linearLevel(processObjectId);
    // Also catches the -1 of an unmetered process and a plain 0, so the logarithm gets positive
    // values only. A level of 0.5 gives about -6 dB.
    if (level <= kSilentLevel)
        return kUnknownDb;
    return 20.0f * std::log10(level);
}

bool AudioLevelMeter::isAudible(uint processObjectId) const
{
    const float level = linearLevel(processObjectId);
    if (level <= kSilentLevel)
        return false;
    return 20.0f * std::log10(level) > kAudibleDb;
}

OSStatus AudioLevelMeter::ioProc(AudioObjectID, const AudioBufferList* input, AudioBufferList* output,
                                 void* clientData)
{
    // Done before the early return, so that path silences the output as well.
    silenceOutput(output);
    auto* state = static_cast<State*>(clientData);
    if (!input || !state)
        return kNoError;
    const UInt32 count = std::min<UInt32>(input->numberBuffers, MaxProcesses);
    for (UInt32 i = 0; i < count; ++i) {
        const AudioBuffer& buffer = input->buffers[i];
        // Counts samples rather than frames: channels that share a buffer are averaged together
        // into one level.
        const UInt32 n = buffer.dataByteSize / sizeof(float);
        float rms = 0.0f;
        if (n >= 1 && buffer.data) {
            const double mean = sumOfSquares(buffer.data, n) / double(n);
            // An infinite level would never fall again, since infinity times 0.96 is still
            // infinity.
            if (std::isfinite(mean) && mean > 0.0)
                rms = float(std::sqrt(mean));
        }
        std::atomic<float>& level = state->levels[i];
        // Rises at once and falls slowly. The separate load and store are enough because nothing
        // else writes the levels while the procedure runs.
        level.store(std::max(level.load(std::memory_order_relaxed) * kDecay, rms), std::memory_order_relaxed);
    }
    // Slots without a buffer in this cycle drop to zero at once instead of decaying.
    for (UInt32 i = count; i < MaxProcesses; ++i)
        state->levels[i].store(0.0f, std::memory_order_relaxed);
    return kNoError;
}

} // namespace quilvaron
