/*
 * Puts a PulseAudio server behind the audio object calls. The model answers property, device and
 * procedure calls, while taps and input devices get record streams whose callbacks, on the loop's
 * thread, write into feeds that the model reads during IO. The loop's lock guards the connection
 * and the tables of recordings, and it is taken before calls into the model that must agree with
 * those tables. A tap's streams last from its creation to its destruction unless they are
 * replaced; an input's stream opens at start and closes once the device is found idle.
 */
#include "coreaudio/SoundServer.h"

#include "coreaudio/AudioHardware.h"
#include "coreaudio/SoundServerImpl.h"

#include <QtGlobal>

#include <algorithm>

namespace quilvaron::coreaudio {

namespace {

using Impl = detail::SoundServerImpl;

// Room for a second of audio at 192 kHz: far more than the reader keeps.
constexpr std::size_t kStreamBufferFrames = 192000;
// How much the server gathers before it hands a record stream's audio over.
constexpr uint32_t kFragmentMs = 10;
// Peaks a second in a stream that hears levels only.
constexpr uint32_t kLevelRate = 25;
// An aggregate that gathers this many taps of processes is a level meter's.
constexpr std::size_t kMeterTapsFrom = 2;

// Runs on the loop's thread at each state change. A failure before connected is set is left to
// connect(), which sees the state itself. The signal wakes whoever waits in connect() or await(),
// since a wait on the loop ends only when signalled.
void onContextState(pa_context* context, void* userdata)
{
    auto* impl = static_cast<Impl*>(userdata);
    const pa_context_state_t state = pa_context_get_state(context);
    if ((state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED) && impl->connected)
        impl->forgetServer();
    pa_threaded_mainloop_signal(impl->loop, 0);
}

// Sets the flag before signalling, so that the wait in connect() finds it when it wakes and checks
// its condition again.
void onConnectTimeout(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* userdata)
{
    auto* impl = static_cast<Impl*>(userdata);
    impl->timedOut = true;
    pa_threaded_mainloop_signal(impl->loop, 0);
}

// True once waiting longer is pointless: the context is ready, or it has failed or ended.
bool settled(pa_context_state_t state)
{
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
}

// On the loop's thread: hands everything readable to the stream's feed
// (a StreamBuffer or a LevelFeed).
template <typename Feed>
void onData(pa_stream* stream, size_t, void* userdata)
{
    // userdata is a bare pointer, so it has to be the address of exactly this Feed type, not of
    // its SampleFeed base; record() takes it before the feed is stored as a SampleFeed.
    auto* feed = static_cast<Feed*>(userdata);
    const std::size_t frameBytes = sizeof(float) * feed->channels();
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        size_t bytes = 0;
        // No bytes means the buffer is empty and there is nothing to drop. A hole has a null
        // pointer but a length, and it must still be dropped below or the loop would meet it
        // again.
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0)
            return;
        if (data) // null: a hole in the stream, nothing to hear
            feed->write(static_cast<const float*>(data), bytes / frameBytes);
        pa_stream_drop(stream);
    }
}

constexpr auto onReadable = &onData<StreamBuffer>;
constexpr auto onPeaks = &onData<LevelFeed>;

} // namespace

// Call with the loop's lock held and not from the loop's own thread: the wait gives the lock up so
// that the loop can run, and takes it back. The context is checked too, because a lost connection
// might otherwise leave the operation waited for without end. The operation's reference is used up
// here; a null operation is ignored.
void Impl::await(pa_operation* operation)
{
    if (!operation)
        return;
    while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING
           && PA_CONTEXT_IS_GOOD(pa_context_get_state(context)))
        pa_threaded_mainloop_wait(loop);
    pa_operation_unref(operation);
}

// Opens a record stream on a source and ties it to a new feed. With the loop's lock held, it
// returns at once: a non-null stream means the request was accepted, not that audio is flowing
// yet. On failure both stream and feed are null, which is what callers test. The source, device
// format and sink input stay in the result so that hearLevelsOnly() can open the same thing again.
Impl::Recording Impl::record(const QString& source, const pa_sample_spec& deviceSpec, uint32_t monitoredSinkInput,
                             Hearing hearing)
{
    Recording recording{nullptr, nullptr, source, deviceSpec, monitoredSinkInput, hearing};
    const bool levels = hearing == Hearing::Levels;
    // Levels are a stereo mixdown's, as a tap of processes is.
    const pa_sample_spec spec = levels ? pa_sample_spec{PA_SAMPLE_FLOAT32NE, kLevelRate, LevelFeed::MaxChannels}
                                       : pa_sample_spec{PA_SAMPLE_FLOAT32NE, deviceSpec.rate, deviceSpec.channels};
    // The device's rate is checked separately because a level stream's own format is valid
    // whatever the device's rate is.
    if (!pa_sample_spec_valid(&spec) || deviceSpec.rate == 0)
        return recording;
    pa_stream* stream = pa_stream_new(context, levels ? "quilvaron levels" : "quilvaron capture", &spec, nullptr);
    if (!stream)
        return recording;
    void* sink = nullptr;
    if (levels) {
        // The second argument is the number of device frames each peak stands for: 48000 / 25 =
        // 1920.
        auto feed = std::make_shared<LevelFeed>(spec.channels, deviceSpec.rate / kLevelRate);
        sink = feed.get();
        recording.feed = std::move(feed);
        pa_stream_set_read_callback(stream, onPeaks, sink);
    } else {
        auto buffer = std::make_shared<StreamBuffer>(spec.channels, kStreamBufferFrames);
        sink = buffer.get();
        recording.feed = std::move(buffer);
        pa_stream_set_read_callback(stream, onReadable, sink);
    }
    // Narrows a sink's monitor to a single sink input. This has to be set before the stream is
    // connected.
    if (monitoredSinkInput != PA_INVALID_INDEX)
        pa_stream_set_monitor_stream(stream, monitoredSinkInput);
    // The value -1 leaves a field to the server. At 48000 Hz in stereo floats, 10 ms is 480 frames
    // of 8 bytes, so fragsize is 3840. The three fields set together last matter for playback
    // only.
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    // Each peak is handed over as soon as it is known.
    attributes.fragsize = levels ? uint32_t(pa_frame_size(&spec))
                                 : uint32_t(pa_usec_to_bytes(kFragmentMs * PA_USEC_PER_MSEC, &spec));
    attributes.tlength = attributes.prebuf = attributes.minreq = uint32_t(-1);
    const QByteArray name = source.toUtf8();
    // The server may adapt the source's latency to the fragment size, and may not move the stream
    // to another source.
    auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (levels)
        flags = pa_stream_flags_t(flags | PA_STREAM_PEAK_DETECT);
    if (pa_stream_connect_record(stream, name.constData(), &attributes, flags) < 0) {
        pa_stream_set_read_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        recording.feed.reset();
        return recording;
    }
    recording.stream = stream;
    return recording;
}

// The callback goes first, so nothing more is written to the feed through this stream. The feed
// itself is left alone, as the model may still hold it. A recording that is already closed or was
// never opened is skipped, so closing twice does no harm. Needs the loop's lock.
void Impl::close(Recording& recording)
{
    if (!recording.stream)
        return;
    pa_stream_set_read_callback(recording.stream, nullptr, nullptr);
    pa_stream_disconnect(recording.stream);
    pa_stream_unref(recording.stream);
    recording.stream = nullptr;
}

// Does nothing while any procedure keeps the device running, so callers can use it after every
// start or destroy without checking first. Taking the feed away returns the device to its modelled
// input signal.
void Impl::stopInputIfIdle(AudioObjectID device)
{
    const auto recording = inputRecordings.find(device);
    if (recording == inputRecordings.end() || model.isDeviceRunning(device))
        return;
    close(recording->second);
    inputRecordings.erase(recording);
    model.setInputFeed(device, nullptr);
}

// Without a known default sink the result is empty, with neither stream nor feed.
Impl::Recording Impl::recordDefaultMonitor()
{
    const Sink* sink = sinkNamed(defaultSinkName);
    return sink ? record(sink->monitorSource, sink->spec, PA_INVALID_INDEX) : Recording{};
}

// Moves the taps of the default sink to whatever sink is the default now. The old streams are
// closed before assign() overwrites the entries that point to them, and assign() leaves exactly
// one entry, so front() is valid.
void Impl::retargetGlobalTaps()
{
    for (AudioObjectID tap : globalTaps) {
        std::vector<Recording>& recordings = tapRecordings[tap];
        for (Recording& recording : recordings)
            close(recording);
        recordings.assign(1, recordDefaultMonitor());
        model.setTapFeed(tap, recordings.front().feed);
    }
}

// A single feed is handed over directly; several are mixed. With no recordings the tap still gets
// an empty mix, because a tap without a feed would hear the model's processes instead.
void Impl::feedTap(AudioObjectID tap, const std::vector<Recording>& recordings)
{
    std::vector<std::shared_ptr<SampleFeed>> feeds;
    for (const Recording& recording : recordings)
        feeds.push_back(recording.feed);
    if (feeds.size() == 1)
        model.setTapFeed(tap, feeds.front());
    else
        model.setTapFeed(tap, std::make_shared<MixedFeed>(std::move(feeds))); // none: silence
}

QString Impl::tapUID(AudioObjectID tap)
{
    QString uid;
    // The property is copied out as a QString object, so the size is that of the object and not of
    // its text.
    UInt32 size = sizeof uid;
    const AudioObjectPropertyAddress address{kPropertyTapUID, kScopeGlobal, kElementMain};
    model.propertyData(tap, address, size, &uid);
    return uid;
}

// Matches the UIDs in the description's tap list against the taps made for listed processes.
// Global and device taps are not in that table, so a list of one process tap and one global tap
// yields one entry.
std::vector<AudioObjectID> Impl::processTapsIn(const QVariantMap& aggregate) const
{
    std::vector<AudioObjectID> taps;
    for (const QVariant& entry : aggregate.value(kAggregateDeviceTapListKey).toList()) {
        const QString uid = entry.toMap().value(kSubTapUIDKey).toString();
        for (const auto& [tap, tapUid] : processTapUIDs) {
            if (tapUid == uid)
                taps.push_back(tap);
        }
    }
    return taps;
}

// Swaps a tap's waveform streams for level streams, all or none. The new ones are opened while the
// old still run: if the second of two is refused, the first new one is closed and both old streams
// carry on untouched. A tap without recordings, or already on levels, is left as it is.
void Impl::hearLevelsOnly(AudioObjectID tap)
{
    const auto found = tapRecordings.find(tap);
    if (found == tapRecordings.end())
        return;
    std::vector<Recording>& recordings = found->second;
    if (std::all_of(recordings.begin(), recordings.end(),
                    [](const Recording& recording) { return recording.hearing == Hearing::Levels; }))
        return;
    std::vector<Recording> levels;
    for (const Recording& recording : recordings) {
        Recording reopened = record(recording.source, recording.spec, recording.sinkInput, Hearing::Levels);
        if (!reopened.stream) {
            // Refused: it keeps hearing every sample, which costs more but is right.
            for (Recording& made : levels)
                close(made);
            return;
        }
        levels.push_back(std::move(reopened));
    }
    // The tap is switched to the new feeds before the old streams close, so it has a live feed
    // throughout.
    feedTap(tap, levels);
    for (Recording& recording : recordings)
        close(recording);
    recordings = std::move(levels);
}

// Starts the loop's thread, then connects under its lock and waits for the context to settle or
// the time to run out. The model is emptied and filled from the server only after the context is
// ready. The observer is stored before anything else, so it is in place when the first processes
// arrive.
std::unique_ptr<SoundServer> SoundServer::connect(std::chrono::milliseconds timeout, QString* reason,
                                                 ApplicationObserver observer)
{
    auto impl = std::make_unique<Impl>();
    impl->applicationObserver = std::move(observer);
    impl->loop = pa_threaded_mainloop_new();
    if (!impl->loop) {
        if (reason)
            *reason = QStringLiteral("no main loop");
        return nullptr;
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(impl->loop);
    impl->context = pa_context_new(api, "quilvaron");
    if (!impl->context || pa_threaded_mainloop_start(impl->loop) < 0) {
        if (reason)
            *reason = QStringLiteral("no connection could be made");
        return std::unique_ptr<SoundServer>(new SoundServer(std::move(impl)));
    }

    Impl& d = *impl;
    bool ready = false;
    {
        Impl::Locked lock(d.loop);
        // Set before connecting, with the lock held, so that no state change goes unnoticed.
        pa_context_set_state_callback(d.context, &onContextState, &d);
        if (pa_context_connect(d.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
            // Waiting on the loop has no time limit of its own, so a timer on the same loop
            // provides it: a timeout of 2000 ms becomes 2,000,000 microseconds from now.
            timeval deadline{};
            pa_timeval_add(pa_gettimeofday(&deadline), pa_usec_t(timeout.count()) * PA_USEC_PER_MSEC);
            pa_time_event* timer = api->time_new(api, &deadline, &onConnectTimeout, &d);
            // Tested in a loop because a wake-up says only that something changed; the context may
            // have moved to another state short of ready.
            while (!settled(pa_context_get_state(d.context)) && !d.timedOut)
                pa_threaded_mainloop_wait(d.loop);
            api->time_free(timer);
        }
        ready = pa_context_get_state(d.context) == PA_CONTEXT_READY;
        if (ready) {
            // The server's world replaces the modelled one.
            d.model.reset();
            // Set before the first requests, because onContextState() acts on a lost server only
            // when this is true. It is read back afterwards in case the connection went during
            // them.
            d.connected = true;
            d.subscribe();
            d.synchronise();
            ready = d.connected;
        } else if (reason) {
            *reason = d.timedOut ? QStringLiteral("the server did not answer in time")
                                 : QString::fromUtf8(pa_strerror(pa_context_errno(d.context)));
        }
    }
    if (!ready)
        return nullptr; // the destructor of a server never made frees the loop
    return std::unique_ptr<SoundServer>(new SoundServer(std::move(impl)));
}

SoundServer::SoundServer(std::unique_ptr<Impl> impl)
    : d(std::move(impl))
{
}

// Takes things down in the reverse order of their use: streams and feeds, then the callbacks, then
// the connection, all under the lock while the loop still runs.
SoundServer::~SoundServer()
{
    if (!d->loop)
        return;
    {
        Impl::Locked lock(d->loop);
        for (auto& [tap, recordings] : d->tapRecordings) {
            for (Impl::Recording& recording : recordings)
                d->close(recording);
            d->model.setTapFeed(tap, nullptr);
        }
        for (auto& [device, recording] : d->inputRecordings) {
            d->close(recording);
            d->model.setInputFeed(device, nullptr);
        }
        if (d->context) {
            pa_context_set_state_callback(d->context, nullptr, nullptr);
            pa_context_set_subscribe_callback(d->context, nullptr, nullptr);
            d->connected = false;
            pa_context_disconnect(d->context);
        }
    }
    // The lock is released by now, as stopping waits for the loop's thread, which may need it. The
    // context uses the loop's API, so it is released before the loop is freed.
    pa_threaded_mainloop_stop(d->loop);
    if (d->context)
        pa_context_unref(d->context);
    pa_threaded_mainloop_free(d->loop);
}

QString SoundServer::serverName() const
{
    Impl::Locked lock(d->loop);
    return d->serverName;
}

QString SoundServer::serverVersion() const
{
    Impl::Locked lock(d->loop);
    return d->serverVersion;
}

// The answer can be out of date as soon as the lock is released, so the calls that need the server
// check connected again under their own lock.
bool SoundServer::isConnected() const
{
    Impl::Locked lock(d->loop);
    return d->connected;
}

// This and the other property and listener calls go straight to the model, without the loop's lock
// or a check of the connection.
OSStatus SoundServer::propertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32& size)
{
    return d->model.propertyDataSize(object, address, size);
}

OSStatus SoundServer::propertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32& size,
                                   void* data)
{
    return d->model.propertyData(object, address, size, data);
}

OSStatus SoundServer::setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32 size,
                                      const void* data)
{
    return d->model.setPropertyData(object, address, size, data);
}

OSStatus SoundServer::addPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                          DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block)
{
    return d->model.addPropertyListener(object, address, queue, block);
}

OSStatus SoundServer::removePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                             DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block)
{
    return d->model.removePropertyListener(object, address, queue, block);
}

// The model makes the tap first, which checks the description and gives the id; then the streams
// are opened and attached. It is all or nothing: one refused stream closes the others, destroys
// the tap and resets the id.
OSStatus SoundServer::createProcessTap(const CATapDescription& description, AudioObjectID& tap)
{
    Impl::Locked lock(d->loop);
    if (!d->connected)
        return kErrorBadObject;
    const OSStatus status = d->model.createProcessTap(description, tap);
    if (status != kNoError)
        return status;

    // Where the tap listens: the monitor of the tapped (or default) sink, or
    // one monitor stream per listed process. A global tap hears every
    // process: the server cannot leave some out of a sink's monitor.
    std::vector<Impl::Recording> recordings;
    bool refused = false;
    // An unknown sink gives an empty recording, whose null stream counts as refused. A tap of a
    // device that the server does not have therefore fails.
    const auto listen = [&](const Impl::Sink* sink, uint32_t sinkInput) {
        Impl::Recording recording = sink ? d->record(sink->monitorSource, sink->spec, sinkInput) : Impl::Recording{};
        refused = refused || !recording.stream;
        recordings.push_back(recording);
    };
    switch (description.kind()) {
    case CATapDescription::Kind::StereoGlobalExcluding:
        listen(d->sinkNamed(d->defaultSinkName), PA_INVALID_INDEX);
        break;
    case CATapDescription::Kind::DeviceStreamExcluding:
        listen(d->sinkNamed(description.deviceUID()), PA_INVALID_INDEX);
        break;
    case CATapDescription::Kind::StereoMixdownOfProcesses:
        for (AudioObjectID process : description.processes()) {
            // A process may have several sink inputs, or none. With two for the first process and
            // none for the second, the tap gets two streams, mixed; with none at all it is still
            // created and hears silence.
            for (const auto& [index, input] : d->sinkInputs) {
                if (input.process != process)
                    continue;
                const auto sink = d->sinks.find(input.sink);
                listen(sink == d->sinks.end() ? nullptr : &sink->second, index);
            }
        }
        break;
    case CATapDescription::Kind::None:
        break;
    }
    if (refused) {
        for (Impl::Recording& recording : recordings)
            d->close(recording);
        d->model.destroyProcessTap(tap);
        tap = kUnknownObject;
        return kErrorUnspecified;
    }
    // Must come before the move below, which empties recordings.
    d->feedTap(tap, recordings);
    d->tapRecordings[tap] = std::move(recordings);
    // Only these taps follow the default sink in retargetGlobalTaps(); a device tap stays with the
    // sink it was made for.
    if (description.kind() == CATapDescription::Kind::StereoGlobalExcluding)
        d->globalTaps.insert(tap);
    // Remembered so that processTapsIn() can find the tap when an aggregate names it by UID.
    if (description.kind() == CATapDescription::Kind::StereoMixdownOfProcesses)
        d->processTapUIDs[tap] = d->tapUID(tap);
    return kNoError;
}

// Works without a connection too. An id with no recordings passes through the clean-up unchanged,
// and the model's status tells the caller whether the tap existed.
OSStatus SoundServer::destroyProcessTap(AudioObjectID tap)
{
    Impl::Locked lock(d->loop);
    if (const auto recordings = d->tapRecordings.find(tap); recordings != d->tapRecordings.end()) {
        for (Impl::Recording& recording : recordings->second)
            d->close(recording);
        d->tapRecordings.erase(recordings);
    }
    d->globalTaps.erase(tap);
    d->processTapUIDs.erase(tap);
    return d->model.destroyProcessTap(tap);
}

OSStatus SoundServer::createAggregateDevice(const QVariantMap& description, AudioObjectID& device)
{
    // Without the server there is nothing to aggregate, whatever taps remain.
    Impl::Locked lock(d->loop);
    if (!d->connected)
        return kErrorBadObject;
    const OSStatus status = d->model.createAggregateDevice(description, device);
    if (status != kNoError)
        return status;
    // Only a level meter gathers many taps of processes into one device, one
    // buffer each, and it needs their levels, not their waveforms: streams
    // of peaks at a low rate cost the server and this loop little even for
    // dozens of processes. A tap that has heard levels keeps hearing them.
    const std::vector<AudioObjectID> taps = d->processTapsIn(description);
    // Two process taps are enough to switch; one keeps its waveform. A refused switch does not
    // fail the aggregate, which exists by now.
    if (taps.size() >= kMeterTapsFrom) {
        for (AudioObjectID tap : taps)
            d->hearLevelsOnly(tap);
    }
    return kNoError;
}

// No stream is closed here: a tap's recordings belong to the tap and last until it is destroyed.
OSStatus SoundServer::destroyAggregateDevice(AudioObjectID device)
{
    return d->model.destroyAggregateDevice(device);
}

OSStatus SoundServer::createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                                     AudioDeviceIOProcID& procID)
{
    return d->model.createIOProcID(device, proc, clientData, procID);
}

OSStatus SoundServer::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID)
{
    // The procedure goes first, so that stopInputIfIdle() judges the device by what is left. The
    // check runs whatever the status, and closes an input whose procedures had merely been
    // stopped.
    const OSStatus status = d->model.destroyIOProcID(device, procID);
    Impl::Locked lock(d->loop);
    d->stopInputIfIdle(device);
    return status;
}

// Opens an input's stream before the model starts the device, so the feed is there from the first
// cycle. Further procedures on the same device share the one stream. Devices without a source skip
// this part.
OSStatus SoundServer::startDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    {
        // An input device hears its source while it runs.
        Impl::Locked lock(d->loop);
        if (!d->connected)
            return kErrorBadObject;
        const Impl::Source* source = d->sourceOfDevice(device);
        if (source && !d->inputRecordings.contains(device)) {
            Impl::Recording recording = d->record(source->name, source->spec, PA_INVALID_INDEX);
            if (!recording.stream)
                return kErrorUnspecified;
            d->model.setInputFeed(device, recording.feed);
            d->inputRecordings.emplace(device, recording);
        }
    }
    // The loop's lock is not held during the start. If the start fails and nothing else runs on
    // the device, the check that follows closes the stream opened above.
    const OSStatus status = d->model.startDevice(device, procID);
    Impl::Locked lock(d->loop);
    d->stopInputIfIdle(device);
    return status;
}

OSStatus SoundServer::stopDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    // Stop may come from inside a procedure, on an IO thread that must never
    // wait for the loop (the loop's thread may be waiting for it): an input's
    // stream is closed when its last procedure is destroyed.
    return d->model.stopDevice(device, procID);
}

} // namespace quilvaron::coreaudio
