// What a device's input carries in one IO cycle: the microphone signal of a
// physical device, the mix of the processes a tap hears.

#include "coreaudio/ModelWorld.h"

#include <algorithm>

namespace quilvaron::coreaudio::detail {

// Fills input with one cycle of what the device hears and tells whether its procedures are to be
// called. startFrame sets the place in the generated signals; a feed such as LevelFeed instead
// gives up what it hands over, so a cycle cannot be rendered twice with the same result.
IOCycleSource::Cycle World::renderCycle(AudioObjectID id, UInt64 startFrame, AudioBufferListStorage& input) const
{
    IOCycleSource::Cycle cycle;
    const DeviceRecord* record = device(id);
    if (!record) {
        input.setFrames(0);
        return cycle;
    }
    // The storage must have room for at least one frame, as clamp needs its bounds in order. A
    // buffer size of 1024 with room for 512 gives 512 frames.
    cycle.frames = std::clamp<UInt32>(record->bufferFrames, 1, input.capacityFrames());
    cycle.rate = deviceRate(*record);
    input.setFrames(cycle.frames);
    // Only an aggregate without sub-devices can stall. Frames and rate are already set, so even a
    // stalled cycle has a length.
    const bool stalled = tapOnlyStalled && record->isAggregate && record->subDevices.empty();
    cycle.callProcedures = deviceAlive(*record) && !stalled;
    cycle.quiet = !cycle.callProcedures || !hearsSound(*record);
    if (!cycle.callProcedures)
        return cycle;

    // The storage and the record may differ in stream count; only buffers that have a stream are
    // filled.
    const UInt32 buffers = std::min<UInt32>(input.bufferCount(), UInt32(record->inputStreams.size()));
    for (UInt32 i = 0; i < buffers; ++i) {
        const StreamSource& stream = record->inputStreams[i];
        const UInt32 channels = input.channels(i);
        float* out = input.samples(i);
        // Sources add to the buffer, so it must start from silence; it also stays silent when the
        // source is gone, dead or not granted.
        std::fill(out, out + std::size_t(cycle.frames) * channels, 0.0f);
        if (stream.kind == StreamSource::Kind::DeviceInput) {
            const DeviceRecord* source = device(stream.object);
            if (!source || !deviceAlive(*source))
                continue;
            if (source->inputFeed) {
                source->inputFeed->readAdd(out, cycle.frames, channels);
                continue;
            }
            if (source->input.isSilent())
                continue;
            source->input.renderAddInterleaved(out, cycle.frames, channels, stream.firstChannel, startFrame,
                                               cycle.rate);
        } else if (stream.kind == StreamSource::Kind::Tap) {
            const auto tap = taps.find(stream.object);
            if (tap != taps.end() && access == TapAccess::Granted)
                renderTap(tap->second, out, cycle.frames, channels, startFrame, cycle.rate);
        }
    }
    return cycle;
}

// Must keep to the same conditions as renderCycle, since a device called quiet may nap. A feed
// counts as sound even with nothing waiting, because LevelFeed's write only stores peaks and ends
// no nap.
bool World::hearsSound(const DeviceRecord& record) const
{
    for (const StreamSource& stream : record.inputStreams) {
        if (stream.kind == StreamSource::Kind::DeviceInput) {
            const DeviceRecord* source = device(stream.object);
            if (source && deviceAlive(*source) && (source->inputFeed || !source->input.isSilent()))
                return true;
        } else if (stream.kind == StreamSource::Kind::Tap) {
            const auto tap = taps.find(stream.object);
            if (tap == taps.end() || access != TapAccess::Granted)
                continue;
            if (tap->second.feed)
                return true;
            for (const auto& [id, process] : processes) {
                if (!process.signal.isSilent() && processHeardBy(process, tap->second))
                    return true;
            }
        }
    }
    return false;
}

// A feed replaces the processes altogether; without one, each process the tap hears is added into
// out, which renderCycle has zeroed.
void World::renderTap(const TapRecord& tap, float* out, UInt32 frames, UInt32 channels, UInt64 startFrame,
                      Float64 rate) const
{
    if (tap.feed) {
        tap.feed->readAdd(out, frames, channels);
        return;
    }
    for (const auto& [id, process] : processes) {
        if (process.signal.isSilent() || !processHeardBy(process, tap))
            continue;
        process.signal.renderAddInterleaved(out, frames, channels, 0, startFrame, rate);
    }
}

} // namespace quilvaron::coreaudio::detail
