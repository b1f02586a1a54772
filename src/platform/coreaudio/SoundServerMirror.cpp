// The server's sinks, sources, sink inputs and defaults as the model's
// devices, processes and defaults, kept current by the server's events.

#include "coreaudio/SoundServerImpl.h"

namespace quilvaron::coreaudio {

namespace {

using Impl = detail::SoundServerImpl;

// Given to the model for each mirrored device, not asked of the server. At 48000 Hz, 512 frames
// last about 10.7 ms.
constexpr UInt32 kBufferFrames = 512;

QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

// A key the client did not set comes back as null and so as an empty string. applySinkInput relies
// on that: the pid then becomes 0, and an empty application id leads on to the binary's name.
QString property(pa_proplist* list, const char* key)
{
    return text(pa_proplist_gets(list, key));
}

// Fits libpulse's info callbacks to an apply method. A query calls this with eol 0 for each
// object, then once more with a non-zero eol and no object, at the end or on failure. Only that
// last call signals the loop, so a thread in await is woken after the whole list has been applied.
template <typename Info, void (Impl::*apply)(const Info&)>
void onInfo(pa_context*, const Info* info, int eol, void* userdata)
{
    auto* impl = static_cast<Impl*>(userdata);
    if (eol == 0 && info)
        (impl->*apply)(*info);
    if (eol != 0)
        pa_threaded_mainloop_signal(impl->loop, 0);
}

// Server info comes in one call without an end marker, and is null on failure. The signal is
// therefore sent either way, or synchronise would go on waiting.
void onServerInfo(pa_context*, const pa_server_info* info, void* userdata)
{
    auto* impl = static_cast<Impl*>(userdata);
    if (info)
        impl->applyServer(*info);
    pa_threaded_mainloop_signal(impl->loop, 0);
}

void onSubscription(pa_context*, pa_subscription_event_type_t type, uint32_t index, void* userdata)
{
    static_cast<Impl*>(userdata)->onEvent(type, index);
}

void onDone(pa_context*, int, void* userdata)
{
    pa_threaded_mainloop_signal(static_cast<Impl*>(userdata)->loop, 0);
}

} // namespace

// Each query is awaited before the next is sent, so this must not run on the loop's own thread:
// the wait would block the thread that delivers the answers.
void Impl::synchronise()
{
    // Devices before the defaults and the processes that name them.
    await(pa_context_get_sink_info_list(context, &onInfo<pa_sink_info, &Impl::applySink>, this));
    await(pa_context_get_source_info_list(context, &onInfo<pa_source_info, &Impl::applySource>, this));
    await(pa_context_get_server_info(context, &onServerInfo, this));
    // applySinkInput looks up its sink by index to name the output device, so the sinks must be
    // mirrored by now.
    await(pa_context_get_sink_input_info_list(context, &onInfo<pa_sink_input_info, &Impl::applySinkInput>, this));
}

void Impl::subscribe()
{
    // Set before the subscription is requested, so that no event arrives without a handler.
    pa_context_set_subscribe_callback(context, &onSubscription, this);
    const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SOURCE
                                             | PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER);
    await(pa_context_subscribe(context, mask, &onDone, this));
}

// An event carries only a kind and an index. New and changed objects are therefore both fetched
// again, and the apply method finds out which it is by whether the index is already mirrored. A
// removed object can no longer be queried and is dropped by index alone. For example, a removed
// sink input has type 0x22: the facility mask leaves 0x02, the type mask 0x20.
void Impl::onEvent(pa_subscription_event_type_t type, uint32_t index)
{
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const bool removed = (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) == PA_SUBSCRIPTION_EVENT_REMOVE;
    pa_operation* operation = nullptr;
    switch (facility) {
    case PA_SUBSCRIPTION_EVENT_SINK:
        if (removed)
            removeSink(index);
        else
            operation = pa_context_get_sink_info_by_index(context, index,
                                                          &onInfo<pa_sink_info, &Impl::applySink>, this);
        break;
    case PA_SUBSCRIPTION_EVENT_SOURCE:
        if (removed)
            removeSource(index);
        else
            operation = pa_context_get_source_info_by_index(context, index,
                                                            &onInfo<pa_source_info, &Impl::applySource>, this);
        break;
    case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
        if (removed)
            removeSinkInput(index);
        else
            operation = pa_context_get_sink_input_info(context, index,
                                                       &onInfo<pa_sink_input_info, &Impl::applySinkInput>, this);
        break;
    case PA_SUBSCRIPTION_EVENT_SERVER:
        operation = pa_context_get_server_info(context, &onServerInfo, this);
        break;
    default:
        break;
    }
    // Answers come on this thread later; nothing waits for them here.
    if (operation)
        pa_operation_unref(operation);
}

void Impl::applySink(const pa_sink_info& info)
{
    // An entry that exists is left as it is, so the device ID given at the first sighting survives
    // later updates.
    auto [entry, added] = sinks.try_emplace(info.index);
    Sink& sink = entry->second;
    // Must be worked out before sink.spec is overwritten below. A change from 44100 to 48000 Hz
    // counts; a first sighting does not, as its stored rate is still 0.
    const bool rateChanged = !added && sink.spec.rate != info.sample_spec.rate;
    sink.name = text(info.name);
    sink.monitorSource = text(info.monitor_source_name);
    sink.spec = info.sample_spec;
    // The global taps' streams are made at the sink's rate: a new rate needs
    // new streams (the capture keeps its tap across the rebuild that follows).
    if (rateChanged && sink.name == defaultSinkName)
        retargetGlobalTaps();
    if (added) {
        DeviceSpec spec;
        spec.uid = sink.name;
        spec.name = text(info.description);
        spec.outputChannels = info.sample_spec.channels;
        spec.nominalRate = info.sample_spec.rate;
        spec.bufferFrames = kBufferFrames;
        // While no default name is known, as when sinks are listed before the server info, this
        // stays false and applyServer sets the default later. It matters for a sink that appears
        // after the server has named it as default.
        spec.defaultOutput = !defaultSinkName.isEmpty() && sink.name == defaultSinkName;
        sink.device = model.addDevice(spec);
    } else if (sink.device != kUnknownObject) {
        model.setNominalSampleRate(sink.device, info.sample_spec.rate);
    }
}

void Impl::applySource(const pa_source_info& info)
{
    // Only a source that is no sink's monitor has the invalid index here. Monitors get no entry,
    // so removeSource later finds nothing for them and returns.
    if (info.monitor_of_sink != PA_INVALID_INDEX)
        return;
    auto [entry, added] = sources.try_emplace(info.index);
    Source& source = entry->second;
    source.name = text(info.name);
    source.spec = info.sample_spec;
    if (added) {
        DeviceSpec spec;
        spec.uid = source.name;
        spec.name = text(info.description);
        spec.inputChannels = info.sample_spec.channels;
        spec.nominalRate = info.sample_spec.rate;
        spec.bufferFrames = kBufferFrames;
        spec.defaultInput = !defaultSourceName.isEmpty() && source.name == defaultSourceName;
        source.device = model.addDevice(spec);
    } else if (source.device != kUnknownObject) {
        model.setNominalSampleRate(source.device, info.sample_spec.rate);
    }
}

void Impl::applySinkInput(const pa_sink_input_info& info)
{
    auto [entry, added] = sinkInputs.try_emplace(info.index);
    SinkInput& input = entry->second;
    const bool running = info.corked == 0;
    // The process is described once, at the first sighting; later events pass on only whether the
    // stream is corked.
    if (!added) {
        if (input.process != kUnknownObject)
            model.setProcessRunningOutput(input.process, running);
        return;
    }
    input.sink = info.sink;
    ProcessSpec spec;
    spec.pid = property(info.proplist, PA_PROP_APPLICATION_PROCESS_ID).toInt();
    spec.bundleId = property(info.proplist, PA_PROP_APPLICATION_ID);
    if (spec.bundleId.isEmpty())
        spec.bundleId = property(info.proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    spec.runningOutput = running;
    if (const auto sink = sinks.find(info.sink); sink != sinks.end())
        spec.outputDeviceUID = sink->second.name;
    // Told before the process enters the model, so the observer knows the application by the time
    // the process can be seen there. It runs with the loop's lock held.
    if (applicationObserver)
        applicationObserver({spec.pid, spec.bundleId, property(info.proplist, PA_PROP_APPLICATION_NAME)});
    input.process = model.addProcess(spec);
}

void Impl::applyServer(const pa_server_info& info)
{
    serverName = text(info.server_name);
    serverVersion = text(info.server_version);
    const QString sinkName = text(info.default_sink_name);
    // Compared before the stored name is replaced, so that server events which leave the default
    // sink alone do not retarget the global taps.
    const bool sinkChanged = sinkName != defaultSinkName;
    defaultSinkName = sinkName;
    defaultSourceName = text(info.default_source_name);
    // The server may name a sink whose info has not arrived yet. The default output is then
    // unknown for a while, until applySink adds a sink of that name and marks it as default.
    const Sink* sink = sinkNamed(defaultSinkName);
    model.setDefaultOutputDevice(sink ? sink->device : kUnknownObject);
    if (sinkChanged)
        retargetGlobalTaps();
    AudioObjectID input = kUnknownObject;
    for (const auto& [index, source] : sources) {
        if (source.name == defaultSourceName)
            input = source.device;
    }
    model.setDefaultInputDevice(input);
}

void Impl::removeSink(uint32_t index)
{
    // An index that is not mirrored, or was removed before, is ignored.
    const auto sink = sinks.find(index);
    if (sink == sinks.end())
        return;
    model.removeDevice(sink->second.device);
    sinks.erase(sink);
}

void Impl::removeSource(uint32_t index)
{
    const auto source = sources.find(index);
    if (source == sources.end())
        return;
    // The recording is keyed by the device ID, which is lost with the source's entry, so the
    // stream is closed before the entry is erased.
    if (const auto recording = inputRecordings.find(source->second.device); recording != inputRecordings.end()) {
        close(recording->second);
        inputRecordings.erase(recording);
    }
    model.removeDevice(source->second.device);
    sources.erase(source);
}

void Impl::removeSinkInput(uint32_t index)
{
    const auto input = sinkInputs.find(index);
    if (input == sinkInputs.end())
        return;
    model.removeProcess(input->second.process);
    sinkInputs.erase(input);
}

// The server is gone: to the product this is every device unplugged at once.
void Impl::forgetServer()
{
    connected = false;
    for (auto& [tap, recordings] : tapRecordings) {
        for (Recording& recording : recordings)
            close(recording);
    }
    for (auto& [device, recording] : inputRecordings)
        close(recording);
    // Emptied before the sources go, so that removeSource finds no recording to close a second
    // time.
    inputRecordings.clear();
    // Each removal erases its own entry, which would invalidate a running iterator, so the first
    // entry is taken until none is left. Processes go before the devices they play to, the reverse
    // of synchronise.
    while (!sinkInputs.empty())
        removeSinkInput(sinkInputs.begin()->first);
    while (!sources.empty())
        removeSource(sources.begin()->first);
    while (!sinks.empty())
        removeSink(sinks.begin()->first);
}

// The pointer leads into the map: adding other sinks leaves it valid, removing this one does not.
// Null when no sink has the name.
const Impl::Sink* Impl::sinkNamed(const QString& name) const
{
    for (const auto& [index, sink] : sinks) {
        if (sink.name == name)
            return &sink;
    }
    return nullptr;
}

// The map is keyed by the server's index while callers hold a device ID, hence the search. Null
// for a device that is not a mirrored source, such as an output.
const Impl::Source* Impl::sourceOfDevice(AudioObjectID device) const
{
    for (const auto& [index, source] : sources) {
        if (source.device == device)
            return &source;
    }
    return nullptr;
}

} // namespace quilvaron::coreaudio
