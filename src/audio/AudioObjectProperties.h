#pragma once

// Reading the audio hardware's object properties the way the capture source
// and the device and process lists need them: global scope and the main
// element unless a scope is given; a failed read is simply false or empty.

#include "coreaudio/AudioHardware.h"

#include <QString>

#include <vector>

namespace quilvaron {

constexpr coreaudio::AudioObjectPropertyAddress propertyAddress(
    coreaudio::AudioObjectPropertySelector selector,
    coreaudio::AudioObjectPropertyScope scope = coreaudio::kScopeGlobal)
{
    return {selector, scope, coreaudio::kElementMain};
}

// A plain value of exactly sizeof(T) bytes.
template <typename T>
bool readProperty(coreaudio::AudioObjectID object, coreaudio::AudioObjectPropertySelector selector, T& value,
                  coreaudio::AudioObjectPropertyScope scope = coreaudio::kScopeGlobal)
{
    const auto address = propertyAddress(selector, scope);
    coreaudio::UInt32 size = sizeof(T);
    return coreaudio::AudioObjectGetPropertyData(object, &address, &size, &value) == coreaudio::kNoError;
}

// A string property; false when the read fails or gives no string.
bool readStringProperty(coreaudio::AudioObjectID object, coreaudio::AudioObjectPropertySelector selector,
                        QString& value);

// An object list; empty when it is shorter than one entry or cannot be read.
std::vector<coreaudio::AudioObjectID> readObjectList(coreaudio::AudioObjectID object,
                                                     coreaudio::AudioObjectPropertySelector selector);

// The channels of all buffers of the device's stream configuration in the
// scope; false when the configuration cannot be read.
bool readStreamChannels(coreaudio::AudioObjectID device, coreaudio::AudioObjectPropertyScope scope,
                        coreaudio::UInt32& channels);

} // namespace quilvaron
