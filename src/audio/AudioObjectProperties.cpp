/*
 * Wraps the hardware's property calls so that callers get plain values. Variable-sized properties
 * are read in two steps, first the size and then the data.
 */
#include "AudioObjectProperties.h"

#include <memory>

namespace quilvaron {

using namespace coreaudio;

bool readStringProperty(AudioObjectID object, AudioObjectPropertySelector selector, QString& value)
{
    // Read into a local so that the caller's value is untouched on failure. An empty string that
    // is not null still counts as read.
    QString read;
    if (!readProperty(object, selector, read) || read.isNull())
        return false;
    value = read;
    return true;
}

std::vector<AudioObjectID> readObjectList(AudioObjectID object, AudioObjectPropertySelector selector)
{
    const auto address = propertyAddress(selector);
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(object, &address, &size) != kNoError || size < sizeof(AudioObjectID))
        return {};
    std::vector<AudioObjectID> ids(size / sizeof(AudioObjectID));
    if (AudioObjectGetPropertyData(object, &address, &size, ids.data()) != kNoError)
        return {};
    // The second call updates size, and the list may have shrunk in between: 12 bytes returned
    // leave three identifiers.
    ids.resize(size / sizeof(AudioObjectID));
    return ids;
}

bool readStreamChannels(AudioObjectID device, AudioObjectPropertyScope scope, UInt32& channels)
{
    const auto address = propertyAddress(kPropertyStreamConfiguration, scope);
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(device, &address, &size) != kNoError || size < sizeof(AudioBufferList))
        return false;
    // AudioBufferList is a header followed by its buffers; allocate it with
    // the buffers' alignment.
    const std::size_t entries = (size + sizeof(AudioBuffer) - 1) / sizeof(AudioBuffer) + 1;
    auto storage = std::make_unique<AudioBuffer[]>(entries);
    auto* list = reinterpret_cast<AudioBufferList*>(storage.get());
    if (AudioObjectGetPropertyData(device, &address, &size, list) != kNoError)
        return false;
    // A device without buffers in this scope gives 0 channels and still succeeds.
    UInt32 sum = 0;
    for (UInt32 i = 0; i < list->numberBuffers; ++i)
        sum += list->buffers[i].numberChannels;
    channels = sum;
    return true;
}

} // namespace quilvaron
