#pragma once

// The private record behind SoundServer, shared by its two source files: the
// connection and the hardware calls (SoundServer.cpp), the mirror of the
// server's objects (SoundServerMirror.cpp).
//
// Lock rules:
// - Everything here, the context and every stream are guarded by the
//   threaded main loop's lock. libpulse's callbacks run on the loop's thread
//   with that lock held; every other thread takes it (Locked) around its use.
// - The model's controls are called with the loop's lock held; the model
//   never calls back into this class, so the order is always loop lock, then
//   model lock.
// - The model's IO thread never takes the loop's lock: it only reads the
//   StreamBuffers and LevelFeeds (one producer, one consumer, no lock),
//   which the loop's thread fills. Feeds are shared: the model keeps the one
//   it reads until it is given another, so closing a stream never frees what
//   the IO thread is reading.

#include "coreaudio/HardwareModel.h"
#include "coreaudio/LevelFeed.h"
#include "coreaudio/ServerApplication.h"
#include "coreaudio/StreamBuffer.h"

#include <pulse/pulseaudio.h>

#include <QString>
#include <QVariantMap>

#include <map>
#include <memory>
#include <set>
#include <vector>

namespace quilvaron::coreaudio::detail {

struct SoundServerImpl {
    struct Sink {
        AudioObjectID device = kUnknownObject;
        QString name;
        QString monitorSource;
        pa_sample_spec spec{};
    };
    struct Source {
        AudioObjectID device = kUnknownObject;
        QString name;
        pa_sample_spec spec{};
    };
    struct SinkInput {
        AudioObjectID process = kUnknownObject;
        uint32_t sink = PA_INVALID_INDEX;
    };
    // What a record stream delivers: every sample, or only the peaks of
    // each 1/kLevelRate s (a level meter's, far cheaper for the server).
    enum class Hearing { Waveform, Levels };
    struct Recording {
        pa_stream* stream = nullptr;
        std::shared_ptr<SampleFeed> feed;
        // What it listens to, so that it can be opened again to hear levels.
        QString source;
        pa_sample_spec spec{};
        uint32_t sinkInput = PA_INVALID_INDEX;
        Hearing hearing = Hearing::Waveform;
    };

    HardwareModel& model = HardwareModel::shared();
    ServerApplicationObserver applicationObserver;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    bool connected = false; // ready and not lost since
    bool timedOut = false;
    QString serverName;
    QString serverVersion;
    QString defaultSinkName;
    QString defaultSourceName;

    std::map<uint32_t, Sink> sinks; // by the server's index
    std::map<uint32_t, Source> sources;
    std::map<uint32_t, SinkInput> sinkInputs;
    std::map<AudioObjectID, std::vector<Recording>> tapRecordings; // by tap
    std::map<AudioObjectID, Recording> inputRecordings;             // by input device
    std::set<AudioObjectID> globalTaps; // they follow the default sink
    std::map<AudioObjectID, QString> processTapUIDs; // taps of processes, by tap

    class Locked {
    public:
        explicit Locked(pa_threaded_mainloop* loop) : loop(loop) { pa_threaded_mainloop_lock(loop); }
        ~Locked() { pa_threaded_mainloop_unlock(loop); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        pa_threaded_mainloop* loop;
    };

    // With the loop's lock held: waits until the operation is done (the
    // callbacks signal the loop) or the connection is gone.
    void await(pa_operation* operation);

    // Mirror (SoundServerMirror.cpp), on the loop's thread or under its lock.
    void synchronise();
    void subscribe();
    void forgetServer();
    void applySink(const pa_sink_info& info);
    void applySource(const pa_source_info& info);
    void applySinkInput(const pa_sink_input_info& info);
    void applyServer(const pa_server_info& info);
    void removeSink(uint32_t index);
    void removeSource(uint32_t index);
    void removeSinkInput(uint32_t index);
    void onEvent(pa_subscription_event_type_t type, uint32_t index);
    const Sink* sinkNamed(const QString& name) const;
    const Source* sourceOfDevice(AudioObjectID device) const;

    // Record streams (SoundServer.cpp), under the loop's lock. A null stream
    // when the server refuses it.
    Recording record(const QString& source, const pa_sample_spec& spec, uint32_t monitoredSinkInput,
                     Hearing hearing = Hearing::Waveform);
    void close(Recording& recording);
    void stopInputIfIdle(AudioObjectID device);
    // A global tap hears the default sink's monitor, whichever sink that is.
    Recording recordDefaultMonitor();
    void retargetGlobalTaps();
    // The taps of processes an aggregate's description gathers.
    std::vector<AudioObjectID> processTapsIn(const QVariantMap& aggregate) const;
    // The tap's streams from now on deliver levels only.
    void hearLevelsOnly(AudioObjectID tap);
    void feedTap(AudioObjectID tap, const std::vector<Recording>& recordings);
    QString tapUID(AudioObjectID tap);
};

} // namespace quilvaron::coreaudio::detail
