#pragma once

// The in-process audio hardware: the world the calls of AudioHardware.h see,
// and the controls with which tests and development runs set it up and
// change it. One model per process (HardwareModel::shared()); every control
// may be called from any thread. Each change that alters a property's value
// fires that property's listeners, on the main queue:
//   system object: 'dev#' (physical and public aggregate devices come or go),
//     'dOut', 'dIn ', 'prs#', 'tps#'
//   device: 'nsrt', 'livn', 'fsiz'; aggregate: 'nsrt' and 'livn' as they
//     follow its sub-devices
//   process: 'piro'; tap: 'tfmt' (its rate follows the device it taps)

#include "coreaudio/CATapDescription.h"
#include "coreaudio/CoreAudioTypes.h"
#include "coreaudio/HardwareBackend.h"
#include "coreaudio/ModelSpecs.h"
#include "coreaudio/SampleFeed.h"
#include "coreaudio/Signal.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

namespace quilvaron::coreaudio {

namespace detail {
struct HardwareModelImpl;
}

class HardwareModel final : public HardwareBackend {
public:
    static HardwareModel& shared();

    ~HardwareModel() override;
    HardwareModel(const HardwareModel&) = delete;
    HardwareModel& operator=(const HardwareModel&) = delete;

    // An empty world: no devices, processes, taps, aggregates, procedures or
    // listeners (queued listener calls are dropped), access granted, real-time
    // clock, no failures. Object ids keep counting up.
    void reset();

    // Devices. addDevice returns the new device, or kUnknownObject when the
    // UID is empty or taken. Removing the default output or input device
    // makes the first remaining device with channels that way the default.
    AudioObjectID addDevice(const DeviceSpec& spec);
    bool removeDevice(AudioObjectID device);
    AudioObjectID deviceForUID(const QString& uid) const;
    bool setDefaultOutputDevice(AudioObjectID device); // kUnknownObject: none
    bool setDefaultInputDevice(AudioObjectID device);
    bool setNominalSampleRate(AudioObjectID device, Float64 rate);
    // Also for aggregates; a dead device's procedures are not called.
    bool setDeviceAlive(AudioObjectID device, bool alive);
    bool setInputSignal(AudioObjectID device, const Signal& signal);
    // Audio from outside the model: what the device's input hears, or what a
    // tap delivers, instead of its signal or its processes (null: back to
    // those). The model keeps the feed until it is replaced or the object
    // goes.
    bool setInputFeed(AudioObjectID device, std::shared_ptr<SampleFeed> feed);
    bool setTapFeed(AudioObjectID tap, std::shared_ptr<SampleFeed> feed);

    // Processes.
    AudioObjectID addProcess(const ProcessSpec& spec);
    bool removeProcess(AudioObjectID process);
    bool setProcessSignal(AudioObjectID process, const Signal& signal);
    bool setProcessRunningOutput(AudioObjectID process, bool running);

    // Privacy.
    void setTapAccess(TapAccess access);
    TapAccess tapAccess() const;
    void grantTapAccess() { setTapAccess(TapAccess::Granted); }

    // Faults. The next `count` calls of the operation fail with `status`; a
    // read of the selector on the object (kUnknownObject: on any object) fails
    // until the faults are cleared. A stalled tap-only aggregate (one without
    // sub-devices) starts but its procedures are never called.
    void failNext(HardwareOperation operation, int count = 1, OSStatus status = kErrorUnspecified);
    void failPropertyReads(AudioObjectID object, AudioObjectPropertySelector selector,
                           OSStatus status = kErrorUnspecified);
    void stallTapOnlyAggregates(bool stalled);
    void clearFaults();

    // The IO clock. runIOCycles lets every running device (or one) run
    // `count` cycles on the IO thread and returns once they are done; on the
    // real-time clock it waits for that many cycles to pass. False when a
    // device is not running or the cycles did not come within a few seconds.
    void setIOClock(IOClock clock);
    IOClock ioClock() const;
    bool runIOCycles(int count);
    bool runIOCycles(AudioObjectID device, int count);

    // What exists, for tests that check what a caller made or left behind.
    QList<TapInfo> taps() const;
    QList<AggregateInfo> aggregateDevices() const;
    int ioProcCount(AudioObjectID device) const;
    // The device's procedures with their client pointers, so that a test can
    // call one on a thread of its own (with the device's clock left manual,
    // nothing else calls it meanwhile).
    QList<IOProcedureInfo> ioProcedures(AudioObjectID device) const;
    bool isDeviceRunning(AudioObjectID device) const;
    int propertyListenerCount() const;
    // Calls that made, destroyed, started or stopped a tap, an aggregate or
    // an IO procedure (whether they succeeded or not) since the last reset.
    int objectCallCount() const;

    // HardwareBackend
    OSStatus propertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                              UInt32& size) override;
    OSStatus propertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32& size,
                          void* data) override;
    OSStatus setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address, UInt32 size,
                             const void* data) override;
    OSStatus addPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                 DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block) override;
    OSStatus removePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                    DispatchQueue* queue, const AudioObjectPropertyListenerBlock& block) override;
    OSStatus createProcessTap(const CATapDescription& description, AudioObjectID& tap) override;
    OSStatus destroyProcessTap(AudioObjectID tap) override;
    OSStatus createAggregateDevice(const QVariantMap& description, AudioObjectID& device) override;
    OSStatus destroyAggregateDevice(AudioObjectID device) override;
    OSStatus createIOProcID(AudioObjectID device, AudioDeviceIOProc proc, void* clientData,
                            AudioDeviceIOProcID& procID) override;
    OSStatus destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID) override;
    OSStatus startDevice(AudioObjectID device, AudioDeviceIOProcID procID) override;
    OSStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID procID) override;

private:
    HardwareModel();
    std::unique_ptr<detail::HardwareModelImpl> d;
};

} // namespace quilvaron::coreaudio
