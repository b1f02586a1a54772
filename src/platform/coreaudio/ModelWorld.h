#pragma once

// The model's objects and what follows from them. Not thread-safe: the
// HardwareModel holds its lock around every use.

#include "coreaudio/AudioBufferListStorage.h"
#include "coreaudio/ModelSpecs.h"
#include "coreaudio/IOEngine.h"
#include "coreaudio/ListenerRegistry.h"
#include "coreaudio/SampleFeed.h"

#include <array>
#include <map>
#include <memory>
#include <variant>
#include <vector>

namespace quilvaron::coreaudio::detail {

// Where one buffer of a device's IO cycle comes from.
struct StreamSource {
    enum class Kind { DeviceInput, DeviceOutput, Tap };
    Kind kind = Kind::DeviceInput;
    AudioObjectID object = kUnknownObject; // the device (physical) or tap
    UInt32 channels = 0;
    UInt32 firstChannel = 0; // of the device's channels, for planar devices
};

struct DeviceRecord {
    AudioObjectID id = kUnknownObject;
    QString uid;
    QString name;
    bool isAggregate = false;
    UInt32 bufferFrames = 512;
    bool alive = true;

    // Physical devices.
    UInt32 inputChannels = 0;
    UInt32 outputChannels = 0;
    bool planar = false;
    Float64 nominalRate = 48000;
    Signal input;
    std::shared_ptr<SampleFeed> inputFeed; // when set, heard instead of `input`

    // Aggregate devices: what the description asked for, and the objects it
    // resolved to when the aggregate was made.
    bool isPrivate = false;
    QVariantMap description;
    QStringList tapUIDs;
    QStringList subDeviceUIDs;
    QString mainSubDeviceUID;
    std::vector<AudioObjectID> subDevices;

    // Fixed for the device's life.
    std::vector<StreamSource> inputStreams;
    std::vector<StreamSource> outputStreams;
    std::shared_ptr<IOEngine> engine;
};

struct ProcessRecord {
    AudioObjectID id = kUnknownObject;
    Int32 pid = 0;
    QString bundleId;
    bool runningOutput = true;
    Signal signal;
    QString outputDeviceUID;
};

struct TapRecord {
    AudioObjectID id = kUnknownObject;
    QString uid;
    CATapDescription description;
    std::shared_ptr<SampleFeed> feed; // when set, heard instead of the processes
};

// The value of one property, before it is copied out.
struct StreamConfiguration {
    std::vector<UInt32> channels;
};
using PropertyValue = std::variant<UInt32, Int32, Float64, std::vector<AudioObjectID>, QString, CATapDescription,
                                   AudioStreamFormat, StreamConfiguration>;

UInt32 byteSize(const PropertyValue& value);
// Copies the value into caller memory of `size` bytes; sets `size` to what
// was written.
OSStatus copyOut(const PropertyValue& value, UInt32& size, void* data);

class World {
public:
    std::map<AudioObjectID, DeviceRecord> devices; // physical and aggregate, in creation order
    std::map<AudioObjectID, ProcessRecord> processes;
    std::map<AudioObjectID, TapRecord> taps;
    AudioObjectID defaultOutput = kUnknownObject;
    AudioObjectID defaultInput = kUnknownObject;
    TapAccess access = TapAccess::Granted;
    bool tapOnlyStalled = false;
    AudioObjectID nextId = 100;

    struct OperationFault {
        int remaining = 0;
        OSStatus status = kNoError;
    };
    std::array<OperationFault, 5> operationFaults{};
    struct PropertyFault {
        AudioObjectID object = kUnknownObject;
        AudioObjectPropertySelector selector = 0;
        OSStatus status = kNoError;
    };
    std::vector<PropertyFault> propertyFaults;

    // The fault's status when the operation is to fail this time, else 0.
    OSStatus takeFault(HardwareOperation operation);

    bool exists(AudioObjectID object) const;
    DeviceRecord* device(AudioObjectID id);
    const DeviceRecord* device(AudioObjectID id) const;
    const DeviceRecord* deviceForUID(const QString& uid) const;
    const TapRecord* tapForUID(const QString& uid) const;
    AudioObjectID firstDeviceWith(bool output) const;

    // Derived values.
    Float64 deviceRate(const DeviceRecord& device) const;
    bool deviceAlive(const DeviceRecord& device) const;
    AudioStreamFormat tapFormat(const TapRecord& tap) const;
    bool processHeardBy(const ProcessRecord& process, const TapRecord& tap) const;

    // The derived values that have listeners, so that a change can report
    // what it changed indirectly.
    struct Derived {
        std::map<AudioObjectID, AudioStreamFormat> tapFormats;
        std::map<AudioObjectID, std::pair<Float64, bool>> aggregateRateAndAlive;
    };
    Derived derived() const;
    static void reportDifferences(const Derived& before, const Derived& after, std::vector<PropertyChange>& changes);

    // Streams of a new device, from its channels or its resolved parts.
    void layOutStreams(DeviceRecord& device) const;

    OSStatus propertyValue(AudioObjectID object, const AudioObjectPropertyAddress& address,
                           PropertyValue& value) const;
    OSStatus setProperty(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32 size,
                         const void* data, std::vector<PropertyChange>& changes);

    // One IO cycle of a device: fills the input and says how to run it.
    IOCycleSource::Cycle renderCycle(AudioObjectID device, UInt64 startFrame, AudioBufferListStorage& input) const;

private:
    OSStatus systemProperty(AudioObjectPropertySelector selector, PropertyValue& value) const;
    OSStatus deviceProperty(const DeviceRecord& device, const AudioObjectPropertyAddress& address,
                            PropertyValue& value) const;
    // Some input stream of the device hears a signal that is not silence.
    bool hearsSound(const DeviceRecord& device) const;
    void renderTap(const TapRecord& tap, float* out, UInt32 frames, UInt32 channels, UInt64 startFrame,
                   Float64 rate) const;
};

} // namespace quilvaron::coreaudio::detail
