#pragma once

#include "coreaudio/CoreAudioTypes.h"

namespace quilvaron::coreaudio {

// The objects of the world a development run starts with.
struct DevelopmentWorld {
    AudioObjectID output = kUnknownObject;
    AudioObjectID microphone = kUnknownObject;
    AudioObjectID player = kUnknownObject;
};

inline constexpr Int32 kDevelopmentPlayerPid = 4242;

// Resets the shared HardwareModel to a small world with something to see:
// "Built-in Output" (UID "BuiltInOutputDevice", stereo, 48 kHz, default
// output), "Built-in Microphone" (UID "BuiltInMicrophoneDevice", mono,
// 48 kHz, default input, a faint 330 Hz hum) and one process (pid 4242,
// bundle "com.example.ToneGenerator") playing a looping four-second phrase of
// decaying notes over a beat.
DevelopmentWorld installDevelopmentWorld();

// Quiets the world through the model's controls, as a machine on which
// nothing plays: the player stops running output and the microphone hears
// exact silence. The devices stay, so capture starts as usual.
void silenceDevelopmentWorld(const DevelopmentWorld& world);

} // namespace quilvaron::coreaudio
