#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <QList>
#include <QString>

namespace quilvaron::coreaudio {

// One process of the development world, with the name of the application it
// belongs to (for whoever models the running applications).
struct DevelopmentProcess {
    AudioObjectID object = kUnknownObject;
    Int32 pid = 0;
    QString bundleId;
    QString applicationName;
};

// The objects of the world a development run starts with.
struct DevelopmentWorld {
    AudioObjectID output = kUnknownObject;
    AudioObjectID microphone = kUnknownObject;
    AudioObjectID player = kUnknownObject;
    AudioObjectID headphones = kUnknownObject;
    AudioObjectID usbMicrophone = kUnknownObject;
    QList<DevelopmentProcess> processes; // the player first
};

inline constexpr Int32 kDevelopmentPlayerPid = 4242;

// Resets the shared HardwareModel to a small world with something to see:
// - "Built-in Output" (UID "BuiltInOutputDevice", stereo, 48 kHz, default
//   output) and "USB Headphones" (UID "USBHeadphonesDevice", stereo,
//   44.1 kHz);
// - "Built-in Microphone" (UID "BuiltInMicrophoneDevice", mono, 48 kHz,
//   default input, a faint 330 Hz hum) and "USB Microphone" (UID
//   "USBMicrophoneDevice", stereo, 44.1 kHz, a faint 880 Hz tone);
// - processes: pid 4242 "com.example.ToneGenerator" playing a looping
//   four-second phrase of decaying notes over a beat; pid 4243
//   "com.example.Radio" playing a chord into the headphones; a browser
//   "com.example.Browser" (pid 4250, silent) with a helper
//   "com.example.Browser.helper" (pid 4251) that plays a 440 Hz tone and a
//   second, silent helper (pid 4252); and pid 4260 "com.example.Chat", which
//   plays nothing.
DevelopmentWorld installDevelopmentWorld();

// Quiets the world through the model's controls, as a machine on which
// nothing plays: every process stops running output and both microphones
// hear exact silence. The devices stay, so capture starts as usual.
void silenceDevelopmentWorld(const DevelopmentWorld& world);

} // namespace quilvaron::coreaudio
