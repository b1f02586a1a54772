/*
 * Turns descriptions of sound into float frames that are added to a caller's buffer. The factories
 * each build one Data block that is const from then on, so copies of a Signal share it and can
 * render at the same time without a lock. The render functions switch on its kind and keep no
 * position between calls: the start frame and rate passed in decide what is heard. A sum renders
 * by calling its parts. The WAV loader decodes a whole file to floats and passes them to the same
 * factory that serves samples in memory.
 */
#include "coreaudio/Signal.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace quilvaron::coreaudio {

// The kind decides which other fields count: frequency and amplitude for a sine, samples and
// sampleRate for a buffer, parts for a sum. channels is at least 1 for every kind, which the
// renderers rely on when they take a channel modulo it.
struct Signal::Data {
    enum class Kind { Silence, Sine, Samples, Sum };
    Kind kind = Kind::Silence;
    double frequency = 0;
    double amplitude = 0;
    std::vector<float> samples; // interleaved
    int channels = 1;
    double sampleRate = 0;
    std::vector<Signal> parts;
};

Signal::Signal()
    : d(std::make_shared<const Data>())
{
}

Signal::Signal(std::shared_ptr<const Data> data)
    : d(std::move(data))
{
}

Signal Signal::silence()
{
    return Signal();
}

Signal Signal::sine(double frequencyHz, double amplitude)
{
    auto data = std::make_shared<Data>();
    data->kind = Data::Kind::Sine;
    data->frequency = frequencyHz;
    data->amplitude = amplitude;
    return Signal(std::move(data));
}

Signal Signal::samples(QList<float> interleaved, int channels, double sampleRate)
{
    // Input that cannot be rendered becomes silence. At least one whole frame is required because
    // renderAdd takes its index modulo the frame count.
    if (channels < 1 || sampleRate <= 0 || interleaved.size() < channels)
        return Signal();
    auto data = std::make_shared<Data>();
    data->kind = Data::Kind::Samples;
    data->channels = channels;
    data->sampleRate = sampleRate;
    // A trailing partial frame is dropped: 7 values in 2 channels give 3 frames, so 6 values are
    // kept.
    const qsizetype frames = interleaved.size() / channels;
    data->samples.assign(interleaved.begin(), interleaved.begin() + frames * channels);
    return Signal(std::move(data));
}

Signal Signal::sum(const QList<Signal>& parts)
{
    auto data = std::make_shared<Data>();
    data->kind = Data::Kind::Sum;
    // Silent parts are left out and an empty result becomes plain silence, so isSilent() needs to
    // look at the kind alone.
    for (const Signal& part : parts) {
        if (!part.isSilent())
            data->parts.push_back(part);
    }
    if (data->parts.empty())
        return Signal();
    // The widest part sets the count: a mono and a stereo part make a stereo sum.
    data->channels = 1;
    for (const Signal& part : data->parts)
        data->channels = std::max(data->channels, part.channelCount());
    return Signal(std::move(data));
}

bool Signal::isSilent() const
{
    return d->kind == Data::Kind::Silence;
}

int Signal::channelCount() const
{
    return d->channels;
}

namespace {

// The fraction of a turn, in [0, 1). 2.75 gives 0.75, and so does -0.25, because floor rounds down
// rather than towards zero.
double turnOf(double cycles)
{
    return cycles - std::floor(cycles);
}

// Adds the sine to `channels` slots of every frame. The phase at the first
// frame is taken modulo one turn before scaling, so that hours of frames keep
// full precision; from there the sine is rotated frame by frame, which over
// one render (at most kMaxBufferFrames) drifts by less than 1e-11.
void addSine(double frequency, double amplitude, float* out, UInt32 frames, UInt32 stride, UInt32 channels,
             UInt64 startFrame, Float64 rate)
{
    constexpr double twoPi = 2.0 * std::numbers::pi;
    // 12000 Hz at a rate of 48000 is 0.25 cycles per frame, so step is a quarter turn and, from
    // frame 0, the sine runs 0, 1, 0, -1 before scaling.
    const double cyclesPerFrame = frequency / rate;
    const double angle = twoPi * turnOf(cyclesPerFrame * double(startFrame));
    const double step = twoPi * turnOf(cyclesPerFrame);
    double s = std::sin(angle);
    double c = std::cos(angle);
    const double stepSin = std::sin(step);
    const double stepCos = std::cos(step);
    for (UInt32 i = 0; i < frames; ++i) {
        const float value = float(amplitude * s);
        float* frame = out + std::size_t(i) * stride;
        for (UInt32 channel = 0; channel < channels; ++channel)
            frame[channel] += value;
        // The angle-sum formulas turn (s, c) by one step. Both need the old s, so the new one
        // waits in next until c is done.
        const double next = s * stepCos + c * stepSin;
        c = c * stepCos - s * stepSin;
        s = next;
    }
}

} // namespace

void Signal::renderAdd(float* out, UInt32 frames, UInt32 stride, UInt32 channel, UInt64 startFrame,
                       Float64 rate) const
{
    if (!out || frames == 0 || rate <= 0)
        return;
    switch (d->kind) {
    case Data::Kind::Silence:
        return;
    case Data::Kind::Sine:
        // One slot per frame; the channel asked for makes no difference to a sine.
        addSine(d->frequency, d->amplitude, out, frames, stride, 1, startFrame, rate);
        return;
    case Data::Kind::Samples: {
        const std::size_t length = d->samples.size() / std::size_t(d->channels);
        const std::size_t source = channel % UInt32(d->channels);
        const double step = d->sampleRate / rate;
        for (UInt32 i = 0; i < frames; ++i) {
            // The position comes from the absolute frame number, so one render continues where the
            // previous stretch ended. Rounding down repeats or skips samples: a 24000 Hz buffer at
            // 48000 has step 0.5, so frames 0 to 3 read samples 0, 0, 1, 1. The modulo makes the
            // buffer loop.
            const auto index = std::size_t(std::floor(double(startFrame + i) * step)) % length;
            out[std::size_t(i) * stride] += d->samples[index * std::size_t(d->channels) + source];
        }
        return;
    }
    case Data::Kind::Sum:
        // Each part wraps the channel by its own count: for channel 1, a mono part gives its
        // channel 0 and a stereo part its channel 1.
        for (const Signal& part : d->parts)
            part.renderAdd(out, frames, stride, channel % UInt32(part.channelCount()), startFrame, rate);
        return;
    }
}

void Signal::renderAddInterleaved(float* out, UInt32 frames, UInt32 channels, UInt32 firstChannel,
                                  UInt64 startFrame, Float64 rate) const
{
    if (!out || frames == 0 || channels == 0 || rate <= 0)
        return;
    switch (d->kind) {
    case Data::Kind::Silence:
        return;
    case Data::Kind::Sine:
        addSine(d->frequency, d->amplitude, out, frames, channels, channels, startFrame, rate);
        return;
    case Data::Kind::Samples:
        // One pass per channel, starting at that channel's slot and stepping a whole output frame
        // at a time.
        for (UInt32 c = 0; c < channels; ++c)
            renderAdd(out + c, frames, channels, firstChannel + c, startFrame, rate);
        return;
    case Data::Kind::Sum:
        for (const Signal& part : d->parts)
            part.renderAddInterleaved(out, frames, channels, firstChannel, startFrame, rate);
        return;
    }
}

namespace {

// Builds the value from the last byte down, so the host's byte order does not matter; count may be
// at most 4. The cast to quint8 keeps bytes of 0x80 and above from being sign-extended. The bytes
// 44 AC 00 00 (hex) read as 0xAC44, which is 44100.
quint32 readLE(const char* bytes, int count)
{
    quint32 value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes[i]);
    return value;
}

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

// Walks all the chunks first and decodes afterwards, so the format may stand before or after the
// data. The data pointer looks into bytes, which therefore has to live until decoding is done.
// *signal is written on success alone.
bool Signal::loadWavFile(const QString& path, Signal* signal, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || std::memcmp(bytes.constData(), "RIFF", 4) != 0
        || std::memcmp(bytes.constData() + 8, "WAVE", 4) != 0)
        return fail(error, QStringLiteral("%1 is not a WAV file").arg(path));

    int format = 0, channels = 0, bits = 0;
    double rate = 0;
    const char* data = nullptr;
    qsizetype dataSize = 0;
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const char* chunk = bytes.constData() + at;
        const qsizetype size = readLE(chunk + 4, 4);
        // A chunk may claim more than the file holds. Clamping keeps the reads inside bytes and
        // lets a cut-off data chunk play as far as it goes.
        const qsizetype available = std::min<qsizetype>(size, bytes.size() - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0 && available >= 16) {
            format = int(readLE(chunk + 8, 2));
            channels = int(readLE(chunk + 10, 2));
            rate = readLE(chunk + 12, 4);
            bits = int(readLE(chunk + 22, 2));
            if (format == 0xFFFE && available >= 40) // extensible: the sub-format's first two bytes
                format = int(readLE(chunk + 32, 2));
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            data = chunk + 8;
            dataSize = available;
        }
        // Chunks are padded to an even length that their size does not count: a chunk of 5 bytes
        // takes 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    const bool integer = format == 1 && (bits == 16 || bits == 24 || bits == 32);
    const bool floating = format == 3 && bits == 32;
    if (!data || channels < 1 || rate <= 0 || (!integer && !floating))
        return fail(error, QStringLiteral("%1: unsupported WAV format").arg(path));

    const int bytesPerSample = bits / 8;
    const qsizetype count = dataSize / bytesPerSample;
    QList<float> samples;
    samples.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const char* at = data + i * bytesPerSample;
        if (floating) {
            float value;
            const quint32 raw = readLE(at, 4);
            std::memcpy(&value, &raw, sizeof value);
            samples.append(value);
        } else {
            const quint32 raw = readLE(at, bytesPerSample);
            const int shift = 32 - bits;
            // Moves the sample's sign bit to bit 31 and back down, which extends the sign. The
            // 24-bit value 0xFFFFFF becomes -256 and then -1; the 16-bit value 0x8000 becomes
            // -32768, which the division by 32768 turns into -1.0.
            const auto value = static_cast<qint32>(raw << shift) >> shift;
            samples.append(float(double(value) / double(1u << (bits - 1))));
        }
    }
    // samples() would turn less than one frame into silence, so it is reported as an error here.
    if (samples.size() < channels)
        return fail(error, QStringLiteral("%1 holds no samples").arg(path));
    if (signal)
        *signal = Signal::samples(std::move(samples), channels, rate);
    return true;
}

} // namespace quilvaron::coreaudio
