/*
 * Builds the fixed world of devices and processes that a development run sees, and can later quiet
 * it. Installing resets the shared HardwareModel, adds the devices and then the processes through
 * two small helpers, and collects the object ids the model hands back. The returned
 * DevelopmentWorld is only a record of those ids; the state itself lives in the model. Silencing
 * takes the same record and uses its ids, so it needs the world of the latest install: a reset
 * removes the objects that older ids named.
 */
#include "coreaudio/DevelopmentWorld.h"

#include "coreaudio/HardwareModel.h"

#include <cmath>
#include <numbers>

namespace quilvaron::coreaudio {
namespace {

// Sixteen quarter-second steps: a rising and falling line of notes over a low
// beat on every second step, stereo, each note decaying before the next.
Signal phrase()
{
    constexpr double rate = 48000;
    constexpr int steps = 16;
    // 48000 / 4 gives 12000 frames a step, so the phrase holds 16 * 12000 * 2 = 384000 floats,
    // four seconds of stereo.
    constexpr int stepFrames = int(rate / 4);
    constexpr double notes[steps] = {220.0, 277.2, 329.6, 440.0, 554.4, 659.3, 880.0, 1318.5,
                                     1760.0, 1318.5, 880.0, 659.3, 554.4, 440.0, 329.6, 277.2};
    QList<float> samples;
    samples.reserve(steps * stepFrames * 2);
    for (int step = 0; step < steps; ++step) {
        for (int i = 0; i < stepFrames; ++i) {
            // Time starts again at zero in each step, so both sines begin at a zero crossing and
            // the envelopes at full strength.
            const double t = i / rate;
            // The note peaks below 0.25 * 1.3 = 0.325 and the beat below 0.5, so their sum stays
            // under 0.825 and cannot clip. By the end of a step the note's envelope is down to
            // about 22 percent, the beat's to about 1 percent.
            const double note = 0.25 * std::exp(-6.0 * t)
                * (std::sin(2 * std::numbers::pi * notes[step] * t)
                   + 0.3 * std::sin(2 * std::numbers::pi * 3 * notes[step] * t));
            const double beat = step % 2 == 0 ? 0.5 * std::exp(-18.0 * t) * std::sin(2 * std::numbers::pi * 55.0 * t)
                                              : 0.0;
            // Dividing by steps - 1 lets pan reach exactly 1 on the last step. The note's left and
            // right gains go from 1.0 and 0.5 on step 0 to 0.5 and 1.0 on step 15, while the beat
            // stays centred.
            const double pan = double(step) / (steps - 1);
            samples.append(float(beat + note * (1.0 - 0.5 * pan)));
            samples.append(float(beat + note * (0.5 + 0.5 * pan)));
        }
    }
    return Signal::samples(std::move(samples), 2, rate);
}

} // namespace

DevelopmentWorld installDevelopmentWorld()
{
    HardwareModel& model = HardwareModel::shared();
    // Must come first: addDevice refuses a UID that is already taken, so a second install without
    // the reset would get kUnknownObject for its devices.
    model.reset();

    DevelopmentWorld world;
    const auto addDevice = [&](const char* uid, const char* name, UInt32 inputs, UInt32 outputs, Float64 rate,
                               Signal input, bool isDefault) {
        DeviceSpec spec;
        spec.uid = QString::fromLatin1(uid);
        spec.name = QString::fromLatin1(name);
        spec.inputChannels = inputs;
        spec.outputChannels = outputs;
        spec.nominalRate = rate;
        spec.input = std::move(input);
        // The one flag serves both directions, and a device becomes the default only where it has
        // channels. Both built-in devices can therefore pass true without displacing each other.
        spec.defaultOutput = isDefault && outputs > 0;
        spec.defaultInput = isDefault && inputs > 0;
        return model.addDevice(spec);
    };
    world.output = addDevice("BuiltInOutputDevice", "Built-in Output", 0, 2, 48000, {}, true);
    world.microphone =
        addDevice("BuiltInMicrophoneDevice", "Built-in Microphone", 1, 0, 48000, Signal::sine(330.0, 0.02), true);
    world.headphones = addDevice("USBHeadphonesDevice", "USB Headphones", 0, 2, 44100, {}, false);
    world.usbMicrophone =
        addDevice("USBMicrophoneDevice", "USB Microphone", 2, 0, 44100, Signal::sine(880.0, 0.02), false);

    const auto addProcess = [&](Int32 pid, const char* bundleId, const char* application, Signal signal,
                                bool running, const QString& outputDevice = {}) {
        ProcessSpec spec;
        spec.pid = pid;
        spec.bundleId = QString::fromLatin1(bundleId);
        spec.signal = std::move(signal);
        spec.runningOutput = running;
        spec.outputDeviceUID = outputDevice;
        const AudioObjectID object = model.addProcess(spec);
        world.processes.append({object, pid, spec.bundleId, QString::fromLatin1(application)});
        return object;
    };
    // Added before the others because callers may rely on the player being first in the process
    // list.
    world.player = addProcess(kDevelopmentPlayerPid, "com.example.ToneGenerator", "Tone Generator", phrase(), true);
    addProcess(4243, "com.example.Radio", "Radio",
               Signal::sum({Signal::sine(196.0, 0.08), Signal::sine(247.0, 0.06), Signal::sine(294.0, 0.05)}), true,
               QStringLiteral("USBHeadphonesDevice"));
    addProcess(4250, "com.example.Browser", "Browser", {}, false);
    // The two helpers share a bundle id, so only the pid or the object id tells the one that plays
    // from the silent one.
    addProcess(4251, "com.example.Browser.helper", "Browser Helper (Renderer)", Signal::sine(440.0, 0.1), true);
    addProcess(4252, "com.example.Browser.helper", "Browser Helper (GPU)", {}, false);
    addProcess(4260, "com.example.Chat", "Chat", {}, false);
    return world;
}

void silenceDevelopmentWorld(const DevelopmentWorld& world)
{
    HardwareModel& model = HardwareModel::shared();
    // Three of the six processes are running after an install, and only those cause a listener
    // call; for the rest the flag is already false. Their signals stay stored, so turning the flag
    // back on is enough to resume them.
    for (const DevelopmentProcess& process : world.processes)
        model.setProcessRunningOutput(process.object, false);
    model.setInputSignal(world.microphone, Signal::silence());
    model.setInputSignal(world.usbMicrophone, Signal::silence());
}

} // namespace quilvaron::coreaudio
