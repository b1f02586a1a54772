#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <QtGlobal>

#include <memory>

namespace quilvaron {

class SampleRing;

// Listens to the system's default input device with an IO procedure of its
// own: every block is mixed to mono, converted to the capture's rate by
// linear interpolation (the phase carries across blocks, so the stream has no
// seams) and pushed into the microphone ring. Follows changes of the default
// input device and of its nominal rate by reopening.
//
// Everything but the IO procedure runs on the GUI thread. The procedure takes
// no lock and allocates nothing.
class InputCapture {
public:
    static constexpr unsigned MaxBlockFrames = 8192;
    static constexpr unsigned MaxPlanes = 16;
    static constexpr unsigned ScratchSamples = 0x18000;

    InputCapture();
    ~InputCapture();
    InputCapture(const InputCapture&) = delete;
    InputCapture& operator=(const InputCapture&) = delete;

    // Opens the default input device and follows it; true at once when
    // already listening.
    bool start();
    void stop();

    SampleRing* ring();
    quint64 backlogFrames() const;

    // The rate the microphone samples are converted to; 0 = not known yet
    // (blocks then pass unchanged).
    void setTargetRate(double rate);

    // The device being listened to (0 = none) and its rate at the last open.
    coreaudio::AudioObjectID device() const;
    double deviceRate() const;
    bool isListening() const;

    static coreaudio::OSStatus ioProc(coreaudio::AudioObjectID device, const coreaudio::AudioBufferList* input,
                                      coreaudio::AudioBufferList* output, void* clientData);

private:
    struct State;

    bool open();
    void closeIO();
    void follow(bool on);
    void watchRate();
    void reopen();
    void defaultInputChanged();
    void updateRatio();

    struct StateDeleter {
        void operator()(State* state) const;
    };
    std::unique_ptr<State, StateDeleter> d;
};

} // namespace quilvaron
