#pragma once

#include "coreaudio/AudioHardware.h"
#include "coreaudio/HardwareModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace quilvaron::coreaudio::test {

constexpr AudioObjectPropertyAddress globalAddress(AudioObjectPropertySelector selector)
{
    return {selector, kScopeGlobal, kElementMain};
}

template <typename T>
OSStatus readProperty(AudioObjectID object, AudioObjectPropertySelector selector, T& value)
{
    const AudioObjectPropertyAddress address = globalAddress(selector);
    UInt32 size = sizeof(T);
    return AudioObjectGetPropertyData(object, &address, &size, &value);
}

template <typename T>
T propertyOr(AudioObjectID object, AudioObjectPropertySelector selector, T fallback)
{
    T value{};
    return readProperty(object, selector, value) == kNoError ? value : fallback;
}

std::vector<AudioObjectID> objectList(AudioObjectID object, AudioObjectPropertySelector selector);
// Channels of each buffer of 'slay' in the scope; empty when it cannot be read.
std::vector<UInt32> streamChannels(AudioObjectID device, AudioObjectPropertyScope scope);

// Amplitude of the frequency in samples[offset + k * stride], measured by
// correlating with a complex tone.
double amplitudeAt(const std::vector<float>& samples, double frequency, double rate, std::size_t stride = 1,
                   std::size_t offset = 0);

// An IO procedure's view of its calls: everything is recorded under a mutex
// (test code may lock; the layer's own paths do not).
struct IORecorder {
    std::mutex mutex;
    std::atomic<int> calls{0};
    std::vector<std::thread::id> threads;
    std::vector<std::chrono::steady_clock::time_point> times;
    std::vector<UInt32> bufferCounts;
    std::vector<std::vector<UInt32>> channels;  // per call, per buffer
    std::vector<std::vector<UInt32>> byteSizes; // per call, per buffer
    std::vector<std::vector<float>> samples;    // per buffer, all calls appended
    AudioObjectID lastDevice = kUnknownObject;

    static OSStatus proc(AudioObjectID device, const AudioBufferList* input, AudioBufferList* output,
                         void* clientData);
};

// Creates a procedure with the recorder as client and starts it.
struct RunningProc {
    AudioObjectID device = kUnknownObject;
    AudioDeviceIOProcID id = nullptr;
    bool start(AudioObjectID device, IORecorder& recorder);
    void stop();
    ~RunningProc() { stop(); }
};

class CoreAudioModelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    static HardwareModel& model() { return HardwareModel::shared(); }

    AudioObjectID addOutput(const QString& uid, bool isDefault = true, Float64 rate = 48000, UInt32 channels = 2);
    AudioObjectID addMicrophone(const QString& uid, const Signal& input, UInt32 channels = 1, bool planar = false);
    AudioObjectID addPlayer(Int32 pid, const Signal& signal, const QString& outputDeviceUID = {});

    AudioObjectID makeTap(const CATapDescription& description);
    AudioObjectID makeAggregate(const QString& uid, const QList<AudioObjectID>& taps,
                                       const QStringList& subDevices = {}, bool isPrivate = true);
    QString tapUID(AudioObjectID tap);
};

CATapDescription globalTap(const QList<AudioObjectID>& excluded = {});

} // namespace quilvaron::coreaudio::test
