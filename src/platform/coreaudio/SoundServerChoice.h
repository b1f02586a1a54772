#pragma once

#include "coreaudio/SoundServer.h"

#include <QString>

#include <memory>

namespace quilvaron::coreaudio {

// Which audio hardware a run uses, from QUILVARON_AUDIO: "server" or
// "model", anything else (or nothing) lets the start choose.
enum class AudioBackendPreference { Automatic, SoundServer, Model };
AudioBackendPreference audioBackendPreference(const QString& value);

// The start's choice: connects to the sound server unless the model is
// asked for, installs it as the hardware backend and logs the choice once.
// Null when the modelled world is to be used (the caller sets it up); also
// null when the server was asked for and none answers, after saying so.
struct SoundServerChoice {
    std::unique_ptr<SoundServer> server;
    bool useModel = true; // false: the server, or nothing at all
};
SoundServerChoice chooseSoundServer(AudioBackendPreference preference,
                                    SoundServer::ApplicationObserver observer = {});

// Uninstalls and closes the server chosen at start.
void releaseSoundServer(SoundServerChoice& choice);

} // namespace quilvaron::coreaudio
