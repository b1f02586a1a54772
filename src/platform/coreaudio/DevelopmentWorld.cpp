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
    constexpr int stepFrames = int(rate / 4);
    constexpr double notes[steps] = {220.0, 277.2, 329.6, 440.0, 554.4, 659.3, 880.0, 1318.5,
                                     1760.0, 1318.5, 880.0, 659.3, 554.4, 440.0, 329.6, 277.2};
    QList<float> samples;
    samples.reserve(steps * stepFrames * 2);
    for (int step = 0; step < steps; ++step) {
        for (int i = 0; i < stepFrames; ++i) {
            const double t = i / rate;
            const double note = 0.25 * std::exp(-6.0 * t)
                * (std::sin(2 * std::numbers::pi * notes[step] * t)
                   + 0.3 * std::sin(2 * std::numbers::pi * 3 * notes[step] * t));
            const double beat = step % 2 == 0 ? 0.5 * std::exp(-18.0 * t) * std::sin(2 * std::numbers::pi * 55.0 * t)
                                              : 0.0;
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
    model.reset();

    DevelopmentWorld world;
    DeviceSpec output;
    output.uid = QStringLiteral("BuiltInOutputDevice");
    output.name = QStringLiteral("Built-in Output");
    output.outputChannels = 2;
    output.defaultOutput = true;
    world.output = model.addDevice(output);

    DeviceSpec microphone;
    microphone.uid = QStringLiteral("BuiltInMicrophoneDevice");
    microphone.name = QStringLiteral("Built-in Microphone");
    microphone.inputChannels = 1;
    microphone.defaultInput = true;
    microphone.input = Signal::sine(330.0, 0.02);
    world.microphone = model.addDevice(microphone);

    ProcessSpec player;
    player.pid = kDevelopmentPlayerPid;
    player.bundleId = QStringLiteral("com.example.ToneGenerator");
    player.signal = phrase();
    world.player = model.addProcess(player);
    return world;
}

void silenceDevelopmentWorld(const DevelopmentWorld& world)
{
    HardwareModel& model = HardwareModel::shared();
    model.setProcessRunningOutput(world.player, false);
    model.setInputSignal(world.microphone, Signal::silence());
}

} // namespace quilvaron::coreaudio
