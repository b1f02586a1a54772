// The properties of the model's objects: their values, sizes and the one
// that can be written.

#include "coreaudio/ModelWorld.h"

#include <algorithm>
#include <cstring>

namespace quilvaron::coreaudio::detail {
namespace {

// Copies a single value for copyOut. size holds the room in data on entry and the bytes used on
// success; too little room fails with both untouched.
template <typename T>
OSStatus copyWhole(const T& value, UInt32& size, void* data)
{
    if (size < sizeof(T))
        return kErrorBadPropertySize;
    // A type that is not trivially copyable is assigned, so data must already point to a
    // constructed T; the others need only raw bytes.
    if constexpr (std::is_trivially_copyable_v<T>)
        std::memcpy(data, &value, sizeof(T));
    else
        *static_cast<T*>(data) = value;
    size = sizeof(T);
    return kNoError;
}

std::vector<AudioObjectID> idsOf(const auto& objects)
{
    std::vector<AudioObjectID> ids;
    for (const auto& entry : objects)
        ids.push_back(entry.first);
    return ids;
}

StreamConfiguration configurationOf(const std::vector<StreamSource>& streams)
{
    StreamConfiguration configuration;
    for (const StreamSource& stream : streams)
        configuration.channels.push_back(stream.channels);
    return configuration;
}

} // namespace

// Gives the room copyOut needs for the whole value. Id lists and configurations grow with their
// element count; for the rest it is the size of the object itself, so a string's length plays no
// part.
UInt32 byteSize(const PropertyValue& value)
{
    return std::visit(
        [](const auto& v) -> UInt32 {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<AudioObjectID>>)
                return UInt32(v.size() * sizeof(AudioObjectID));
            else if constexpr (std::is_same_v<T, StreamConfiguration>)
                return audioBufferListByteSize(UInt32(v.channels.size()));
            else
                return UInt32(sizeof(T));
        },
        value);
}

OSStatus copyOut(const PropertyValue& value, UInt32& size, void* data)
{
    return std::visit(
        [&](const auto& v) -> OSStatus {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::vector<AudioObjectID>>) {
                // As many whole entries as fit: a list that grew between the
                // size and the data reads comes back shortened, not failed.
                const std::size_t count = std::min<std::size_t>(v.size(), size / sizeof(AudioObjectID));
                // An empty vector may return null from data(), which memcpy must not be given even
                // for zero bytes.
                if (count > 0)
                    std::memcpy(data, v.data(), count * sizeof(AudioObjectID));
                // Reports what was copied, not what exists: with 4-byte ids, room for 10 bytes and
                // 3 ids, 2 are copied and size becomes 8.
                size = UInt32(count * sizeof(AudioObjectID));
                return kNoError;
            } else if constexpr (std::is_same_v<T, StreamConfiguration>) {
                // Unlike an id list, a configuration is copied whole or not at all, so
                // numberBuffers always matches the entries behind it. Only the channel counts
                // carry information; the buffers have no samples.
                const UInt32 count = UInt32(v.channels.size());
                if (size < audioBufferListByteSize(count))
                    return kErrorBadPropertySize;
                auto* list = static_cast<AudioBufferList*>(data);
                list->numberBuffers = count;
                for (UInt32 i = 0; i < count; ++i)
                    list->buffers[i] = AudioBuffer{v.channels[i], 0, nullptr};
                size = audioBufferListByteSize(count);
                return kNoError;
            } else {
                return copyWhole(v, size, data);
            }
        },
        value);
}

OSStatus World::systemProperty(AudioObjectPropertySelector selector, PropertyValue& value) const
{
    switch (selector) {
    case kPropertyDeviceList: {
        std::vector<AudioObjectID> listed;
        // A private aggregate is left out of the list but still answers propertyValue when asked
        // by its id.
        for (const auto& [id, record] : devices) {
            if (!record.isAggregate || !record.isPrivate)
                listed.push_back(id);
        }
        value = listed;
        return kNoError;
    }
    case kPropertyProcessList:
        value = idsOf(processes);
        return kNoError;
    case kPropertyTapList:
        value = idsOf(taps);
        return kNoError;
    case kPropertyDefaultOutputDevice:
        value = UInt32(defaultOutput);
        return kNoError;
    case kPropertyDefaultInputDevice:
        value = UInt32(defaultInput);
        return kNoError;
    default:
        return kErrorUnknownProperty;
    }
}

OSStatus World::deviceProperty(const DeviceRecord& record, const AudioObjectPropertyAddress& address,
                               PropertyValue& value) const
{
    switch (address.selector) {
    case kPropertyDeviceUID:
        value = record.uid;
        return kNoError;
    case kPropertyName:
        value = record.name;
        return kNoError;
    case kPropertyStreamConfiguration:
        // The one device property whose answer depends on the scope: input and output have
        // separate streams, so other scopes are refused.
        if (address.scope == kScopeInput)
            value = configurationOf(record.inputStreams);
        else if (address.scope == kScopeOutput)
            value = configurationOf(record.outputStreams);
        else
            return kErrorUnknownProperty;
        return kNoError;
    case kPropertyNominalSampleRate:
        // Worked out rather than read from the record, as an aggregate's rate comes from its
        // sub-devices or taps.
        value = deviceRate(record);
        return kNoError;
    case kPropertyDeviceIsAlive:
        value = UInt32(deviceAlive(record) ? 1 : 0);
        return kNoError;
    case kPropertyBufferFrameSize:
        value = record.bufferFrames;
        return kNoError;
    default:
        return kErrorUnknownProperty;
    }
}

// Finds the value in a fixed order: the object must exist, then an injected fault may answer in
// its place, then the object's kind decides which selectors are known. value is set only when
// kNoError is returned.
OSStatus World::propertyValue(AudioObjectID object, const AudioObjectPropertyAddress& address,
                              PropertyValue& value) const
{
    if (!exists(object))
        return kErrorBadObject;
    // A fault whose object is kUnknownObject applies to every existing object. The first match
    // decides, so an earlier general fault hides a later specific one.
    for (const PropertyFault& fault : propertyFaults) {
        if ((fault.object == kUnknownObject || fault.object == object) && fault.selector == address.selector)
            return fault.status;
    }
    if (object == kSystemObject)
        return systemProperty(address.selector, value);
    if (const DeviceRecord* record = device(object))
        return deviceProperty(*record, address, value);
    if (const auto process = processes.find(object); process != processes.end()) {
        switch (address.selector) {
        case kPropertyProcessPID:
            value = process->second.pid;
            return kNoError;
        case kPropertyProcessBundleID:
            value = process->second.bundleId;
            return kNoError;
        case kPropertyProcessIsRunningOutput:
            value = UInt32(process->second.runningOutput ? 1 : 0);
            return kNoError;
        default:
            return kErrorUnknownProperty;
        }
    }
    // The id exists and is not the system object, a device or a process, so it must be a tap and
    // at finds it.
    const TapRecord& tap = taps.at(object);
    switch (address.selector) {
    case kPropertyTapUID:
        value = tap.uid;
        return kNoError;
    case kPropertyTapDescription:
        value = tap.description;
        return kNoError;
    case kPropertyTapFormat:
        value = tapFormat(tap);
        return kNoError;
    default:
        return kErrorUnknownProperty;
    }
}

// Writes a device's buffer size and refuses everything else. What changed is appended to changes
// for the caller to report; no listener is called from here.
OSStatus World::setProperty(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32 size,
                            const void* data, std::vector<PropertyChange>& changes)
{
    DeviceRecord* record = device(object);
    if (record && address.selector == kPropertyBufferFrameSize) {
        if (size != sizeof(UInt32))
            return kErrorBadPropertySize;
        UInt32 frames = 0;
        std::memcpy(&frames, data, sizeof frames);
        if (frames < kMinBufferFrames || frames > kMaxBufferFrames)
            return kErrorIllegalOperation;
        // Writing the value already set succeeds without a change entry.
        if (record->bufferFrames != frames) {
            record->bufferFrames = frames;
            changes.push_back({object, kPropertyBufferFrameSize});
        }
        return kNoError;
    }
    PropertyValue current;
    // Reading the property picks the error: a missing object, an unknown selector or an injected
    // fault keeps its own status, and only a readable property is called not writable.
    const OSStatus status = propertyValue(object, address, current);
    return status == kNoError ? kErrorNotWritable : status;
}

} // namespace quilvaron::coreaudio::detail
