#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <QString>

#include <functional>

namespace quilvaron::coreaudio {

// An application the sound server plays for, as its sink inputs describe it.
struct ServerApplication {
    Int32 pid = 0;
    QString bundleId;
    QString name; // "application.name"
};

// Called on the server's thread before each new process enters the model, so
// that whoever models the running applications knows it first.
using ServerApplicationObserver = std::function<void(const ServerApplication&)>;

} // namespace quilvaron::coreaudio
