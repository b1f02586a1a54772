#pragma once

// The plain types, property codes and status values of the audio hardware
// layer. Everything here is a value; the operations are in AudioHardware.h.

#include <cstddef>
#include <cstdint>

namespace quilvaron::coreaudio {

using UInt32 = std::uint32_t;
using Int32 = std::int32_t;
using UInt64 = std::uint64_t;
using Float64 = double;

// 0 is success; every other value is a failure.
using OSStatus = std::int32_t;
using AudioObjectID = UInt32;

using AudioObjectPropertySelector = UInt32;
using AudioObjectPropertyScope = UInt32;
using AudioObjectPropertyElement = UInt32;

// The four characters of a code packed big-endian into 32 bits, so that
// fourCharCode("dev#") reads like the code it stands for.
constexpr UInt32 fourCharCode(const char (&code)[5])
{
    return (UInt32(static_cast<unsigned char>(code[0])) << 24) | (UInt32(static_cast<unsigned char>(code[1])) << 16)
        | (UInt32(static_cast<unsigned char>(code[2])) << 8) | UInt32(static_cast<unsigned char>(code[3]));
}

struct AudioObjectPropertyAddress {
    AudioObjectPropertySelector selector = 0;
    AudioObjectPropertyScope scope = 0;
    AudioObjectPropertyElement element = 0;

    friend bool operator==(const AudioObjectPropertyAddress&, const AudioObjectPropertyAddress&) = default;
};

inline constexpr AudioObjectID kUnknownObject = 0;
inline constexpr AudioObjectID kSystemObject = 1;

inline constexpr AudioObjectPropertyScope kScopeGlobal = fourCharCode("glob");
inline constexpr AudioObjectPropertyScope kScopeInput = fourCharCode("inpt");
inline constexpr AudioObjectPropertyScope kScopeOutput = fourCharCode("outp");
inline constexpr AudioObjectPropertyElement kElementMain = 0;

// Property codes. Value types and sizes:
//   object lists ('tps#', 'prs#', 'dev#'): AudioObjectID[]; a short buffer gets
//     as many whole entries as fit, and the size is set to what was written
//   'dOut', 'dIn ': AudioObjectID (0 = none)
//   'tdsc': CATapDescription, 'tfmt': AudioStreamFormat
//   'tuid', 'pbid', 'uid ', 'lnam': QString, assigned into the caller's QString
//   'ppid': Int32; 'piro', 'livn', 'fsiz': UInt32; 'nsrt': Float64
//   'slay' (input or output scope): AudioBufferList with one entry per stream,
//     channel counts set, no data; its size is audioBufferListByteSize(count)
inline constexpr AudioObjectPropertySelector kPropertyTapList = fourCharCode("tps#");
inline constexpr AudioObjectPropertySelector kPropertyTapDescription = fourCharCode("tdsc");
inline constexpr AudioObjectPropertySelector kPropertyTapUID = fourCharCode("tuid");
inline constexpr AudioObjectPropertySelector kPropertyTapFormat = fourCharCode("tfmt");
inline constexpr AudioObjectPropertySelector kPropertyProcessList = fourCharCode("prs#");
inline constexpr AudioObjectPropertySelector kPropertyProcessPID = fourCharCode("ppid");
inline constexpr AudioObjectPropertySelector kPropertyProcessBundleID = fourCharCode("pbid");
inline constexpr AudioObjectPropertySelector kPropertyProcessIsRunningOutput = fourCharCode("piro");
inline constexpr AudioObjectPropertySelector kPropertyDeviceList = fourCharCode("dev#");
inline constexpr AudioObjectPropertySelector kPropertyDefaultOutputDevice = fourCharCode("dOut");
inline constexpr AudioObjectPropertySelector kPropertyDefaultInputDevice = fourCharCode("dIn ");
inline constexpr AudioObjectPropertySelector kPropertyDeviceUID = fourCharCode("uid ");
inline constexpr AudioObjectPropertySelector kPropertyName = fourCharCode("lnam");
inline constexpr AudioObjectPropertySelector kPropertyStreamConfiguration = fourCharCode("slay");
inline constexpr AudioObjectPropertySelector kPropertyNominalSampleRate = fourCharCode("nsrt");
inline constexpr AudioObjectPropertySelector kPropertyDeviceIsAlive = fourCharCode("livn");
inline constexpr AudioObjectPropertySelector kPropertyBufferFrameSize = fourCharCode("fsiz");

// The range a device accepts for 'fsiz'.
inline constexpr UInt32 kMinBufferFrames = 16;
inline constexpr UInt32 kMaxBufferFrames = 16384;

// Failure statuses. Callers only ever compare with 0; the distinct values
// make a log line say what went wrong.
inline constexpr OSStatus kNoError = 0;
inline constexpr OSStatus kErrorBadObject = static_cast<OSStatus>(fourCharCode("obj?"));
inline constexpr OSStatus kErrorUnknownProperty = static_cast<OSStatus>(fourCharCode("prp?"));
inline constexpr OSStatus kErrorBadPropertySize = static_cast<OSStatus>(fourCharCode("siz?"));
inline constexpr OSStatus kErrorNotWritable = static_cast<OSStatus>(fourCharCode("wrt!"));
inline constexpr OSStatus kErrorIllegalOperation = static_cast<OSStatus>(fourCharCode("ilg!"));
inline constexpr OSStatus kErrorPermissionDenied = static_cast<OSStatus>(fourCharCode("prv!"));
inline constexpr OSStatus kErrorUnspecified = static_cast<OSStatus>(fourCharCode("err!"));

// One stream's share of an IO cycle: interleaved 32-bit floats.
struct AudioBuffer {
    UInt32 numberChannels = 0;
    UInt32 dataByteSize = 0;
    float* data = nullptr;
};

// A count followed by that many buffers. One buffer is an interleaved stream;
// several are one stream each (a planar device has one per channel).
struct AudioBufferList {
    UInt32 numberBuffers = 0;
    AudioBuffer buffers[];
};

constexpr UInt32 audioBufferListByteSize(UInt32 bufferCount)
{
    return static_cast<UInt32>(sizeof(AudioBufferList) + bufferCount * sizeof(AudioBuffer));
}

// What 'tfmt' reports: 32-bit float linear samples.
struct AudioStreamFormat {
    Float64 sampleRate = 0;
    UInt32 channelCount = 0;
    bool interleaved = true;

    friend bool operator==(const AudioStreamFormat&, const AudioStreamFormat&) = default;
};

// An IO procedure: called once per cycle on the device's IO thread with the
// cycle's input (null when the device has no input streams) and output
// buffers and the client pointer given at creation.
using AudioDeviceIOProc = OSStatus (*)(AudioObjectID device, const AudioBufferList* input, AudioBufferList* output,
                                       void* clientData);

// Opaque; never dereferenced, only compared. Null means none.
struct AudioDeviceIOProcHandle;
using AudioDeviceIOProcID = AudioDeviceIOProcHandle*;

} // namespace quilvaron::coreaudio
