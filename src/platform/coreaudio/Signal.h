#pragma once

#include "coreaudio/CoreAudioTypes.h"

#include <QList>
#include <QString>

#include <memory>

namespace quilvaron::coreaudio {

// What a process plays or a microphone hears: an immutable, cheaply copied
// description that renders any stretch of frames at any rate. Frame n of a
// stream at rate r is the signal at time n / r, so a render is a pure function
// of its arguments. Sample buffers loop and are read at their own rate
// (nearest sample).
class Signal {
public:
    Signal(); // silence

    static Signal silence();
    static Signal sine(double frequencyHz, double amplitude);
    // Interleaved samples with their channel count and rate.
    static Signal samples(QList<float> interleaved, int channels, double sampleRate);
    static Signal sum(const QList<Signal>& parts);
    // 16-, 24- or 32-bit integer PCM or 32-bit float WAV. False, with a
    // reason, when the file cannot be read.
    static bool loadWavFile(const QString& path, Signal* signal, QString* error = nullptr);

    bool isSilent() const;
    // Channels of the signal itself; a device channel c hears channel
    // c % channelCount(). Silence and a sine have one.
    int channelCount() const;

    // Adds channel `channel` of frames [startFrame, startFrame + frames) at
    // `rate` to out[0], out[stride], ... Allocates nothing.
    void renderAdd(float* out, UInt32 frames, UInt32 stride, UInt32 channel, UInt64 startFrame,
                   Float64 rate) const;
    // The same for `channels` interleaved channels at once, channel c of out
    // hearing channel firstChannel + c; a mono signal is made once per frame.
    void renderAddInterleaved(float* out, UInt32 frames, UInt32 channels, UInt32 firstChannel, UInt64 startFrame,
                              Float64 rate) const;

private:
    struct Data;
    explicit Signal(std::shared_ptr<const Data> data);
    std::shared_ptr<const Data> d;
};

} // namespace quilvaron::coreaudio
