#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <QList>

#include <memory>

namespace quilvaron {

// Measures the level of up to 40 processes at once: one private stereo
// mixdown tap per process, all inside one private aggregate device of the
// meter's own, whose IO procedure keeps a slowly decaying RMS per tap.
//
// setProcesses runs on the meter thread; setEnabled and stop on the GUI
// thread; the level readers on any thread. The lifecycle mutex serialises
// the first three and is always taken before the slot mutex, which guards
// only the slot list and the swap of the levels. The IO procedure takes no
// lock and allocates nothing.
class AudioLevelMeter {
public:
    static constexpr int MaxProcesses = 40;
    static constexpr coreaudio::UInt32 BufferFrames = 4096;

    AudioLevelMeter();
    ~AudioLevelMeter();
    AudioLevelMeter(const AudioLevelMeter&) = delete;
    AudioLevelMeter& operator=(const AudioLevelMeter&) = delete;

    void setEnabled(bool on);
    // Disables the meter and destroys its taps and aggregate.
    void stop();
    // Makes the metered set the given processes (the first 40 of them): keeps
    // the taps of those that stay, makes the missing ones and remakes the
    // aggregate. Nothing when disabled or when the set is unchanged.
    void setProcesses(const QList<uint>& processObjectIds);

    // -120 when the process is not metered or is silent.
    float levelDb(uint processObjectId) const;
    // Above -80 dB.
    bool isAudible(uint processObjectId) const;

    static coreaudio::OSStatus ioProc(coreaudio::AudioObjectID device, const coreaudio::AudioBufferList* input,
                                      coreaudio::AudioBufferList* output, void* clientData);

private:
    struct State;
    void destroyAggregate();
    void tearDown();
    // The linear level of the process, or a negative value when it is not metered.
    float linearLevel(uint processObjectId) const;

    std::unique_ptr<State> d;
};

} // namespace quilvaron
