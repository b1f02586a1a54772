#pragma once

// The desktop's sound server as the audio hardware, through libpulse (it
// serves PulseAudio and PipeWire's PulseAudio server alike). The server's
// state is mirrored into the shared HardwareModel, which answers every
// property read and fires the listeners:
//   sinks -> output devices (UID = sink name, name = its description),
//   sources that are not monitors -> input devices,
//   the server's default sink and source -> the default output and input,
//   sink inputs -> processes (pid from "application.process.id", bundle id
//     from "application.id", else the binary's name; running output while
//     not corked).
// Taps and a started input device hear record streams instead of modelled
// signals: the system mix of a device is its sink's monitor, a tap of one
// process is a monitor stream of its sink input. What the streams deliver
// reaches the IO procedures through a StreamBuffer on the model's IO thread,
// so no callback of libpulse ever calls the product.

#include "coreaudio/HardwareBackend.h"
#include "coreaudio/ServerApplication.h"

#include <QString>

#include <chrono>
#include <memory>

namespace quilvaron::coreaudio {

namespace detail {
struct SoundServerImpl;
}

class SoundServer final : public HardwareBackend {
public:
    using ApplicationObserver = ServerApplicationObserver;

    // Connects to the server libpulse finds (PULSE_SERVER, else the user's
    // runtime folder) without starting one, and replaces the shared model's
    // world by the server's. Null, with the reason, when no server answers
    // within the timeout (the model is then left as it was).
    static std::unique_ptr<SoundServer> connect(std::chrono::milliseconds timeout, QString* reason = nullptr,
                                                ApplicationObserver observer = {});
    // Closes every stream and the connection; the mirrored devices stay in
    // the model. Uninstall the backend first.
    ~SoundServer() override;

    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    QString serverName() const;    // "pulseaudio", "PulseAudio (on PipeWire 1.0.5)"
    QString serverVersion() const; // "16.1"
    // False once the server has gone: its devices and processes have then
    // left the model, and taps and devices can no longer be started.
    bool isConnected() const;

    // HardwareBackend: the model's answers, with taps and input devices fed
    // from the server.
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
    explicit SoundServer(std::unique_ptr<detail::SoundServerImpl> impl);
    std::unique_ptr<detail::SoundServerImpl> d;
};

} // namespace quilvaron::coreaudio
