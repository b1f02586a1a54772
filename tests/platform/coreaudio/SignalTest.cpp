/*
 * Exercises Signal by rendering it into float buffers and comparing the result with samples worked
 * out by formula or by hand. Rendering depends only on the arguments of the call (channel, start
 * frame, output rate), so the tests can start at any frame and expect exact values. Sines, looped
 * sample tables, sums and the interleaved path are covered first. The last tests write small WAV
 * files under the isolated root, load them through Signal and render what was loaded, or check
 * that a refused file leaves the signal alone.
 */
#include "ModelFixture.h"

#include "TestEnvironment.h"

#include <QDataStream>
#include <QFile>

#include <cmath>
#include <numbers>

namespace quilvaron::coreaudio::test {
namespace {

// Rendering adds to its target, so the zero-filled buffer is what makes the result the signal
// alone. The stride is 1 because just one channel is rendered, and start is an absolute frame of
// the stream, not an offset into the result.
std::vector<float> render(const Signal& signal, UInt32 frames, UInt32 channel = 0, UInt64 start = 0,
                          Float64 rate = 48000)
{
    std::vector<float> out(frames, 0.0f);
    signal.renderAdd(out.data(), frames, 1, channel, start, rate);
    return out;
}

TEST(SignalTest, SineIsAFunctionOfTheFrameAndTheRate)
{
    const Signal sine = Signal::sine(1000, 0.5);
    // Starting at frame 1000000 shows that the phase comes from the absolute frame: at 44100 Hz
    // the first sample lies about 22675.74 cycles in. A phase counted from the start of the call
    // would begin at 0 and miss the expected value.
    const std::vector<float> out = render(sine, 100, 0, 1000000, 44100);
    for (UInt32 i = 0; i < 100; ++i) {
        const double expected = 0.5 * std::sin(2 * std::numbers::pi * 1000 * double(1000000 + i) / 44100);
        ASSERT_NEAR(out[i], expected, 1e-5) << i;
    }
    EXPECT_EQ(sine.channelCount(), 1);
    EXPECT_EQ(render(sine, 100, 1, 1000000, 44100), out); // a mono signal sounds the same on every channel
}

// Hours into a stream and over the longest buffer, the sine stays the
// sine of its frame.
TEST(SignalTest, ALongRenderLateInTheStreamStaysOnTheSine)
{
    // Five hours are 864,000,000 frames, far beyond 2^24, where a float stops holding every
    // integer. A frame position kept in single precision would drift off the sine here.
    const UInt64 start = UInt64(48000) * 3600 * 5;
    const std::vector<float> out = render(Signal::sine(2500, 0.8), kMaxBufferFrames, 0, start, 48000);
    for (UInt32 i = 0; i < kMaxBufferFrames; ++i) {
        // The whole cycles are removed before the sine is taken, so its argument stays below 2 pi.
        // At the start frame 45,000,000 cycles have already passed.
        const double cycles = 2500.0 / 48000 * double(start + i);
        const double expected = 0.8 * std::sin(2 * std::numbers::pi * (cycles - std::floor(cycles)));
        ASSERT_NEAR(out[i], expected, 1e-5) << i;
    }
}

TEST(SignalTest, InterleavedRenderingHearsWhatEachChannelHears)
{
    const struct {
        const char* name;
        Signal signal;
    } cases[] = {
        {"sine", Signal::sine(440, 0.5)},
        {"stereo samples", Signal::samples({1, -1, 2, -2, 3, -3}, 2, 48000)},
        {"sum", Signal::sum({Signal::sine(300, 0.2), Signal::samples({0.5f, -0.25f}, 2, 24000)})},
    };
    for (const auto& [name, signal] : cases) {
        for (const UInt32 channels : {1u, 2u, 3u}) {
            for (const UInt32 firstChannel : {0u, 1u}) {
                SCOPED_TRACE(testing::Message() << name << ", " << channels << " channels from " << firstChannel);
                // Both buffers begin at 0.25 so that a path that overwrites instead of adding
                // gives a different result.
                std::vector<float> together(std::size_t(64) * channels, 0.25f);
                std::vector<float> apart = together;
                // The start of 777 and the rate of 44100 match neither sample table's rate, so
                // both paths have to convert frames to table positions. With three channels from
                // channel 1, the stereo signals are asked for channels 1, 2 and 3 and must wrap to
                // 1, 0, 1. The comparison below is exact, so the two paths may not even round
                // differently.
                signal.renderAddInterleaved(together.data(), 64, channels, firstChannel, 777, 44100);
                for (UInt32 c = 0; c < channels; ++c)
                    signal.renderAdd(apart.data() + c, 64, channels, firstChannel + c, 777, 44100);
                EXPECT_EQ(together, apart);
            }
        }
    }
}

TEST(SignalTest, RenderAddsIntoEveryStrideSlot)
{
    std::vector<float> interleaved(8, 1.0f);
    // Offset 1 with stride 2 reaches slots 1, 3, 5 and 7; the even slots must keep their 1.
    Signal::samples({0.5f}, 1, 48000).renderAdd(interleaved.data() + 1, 4, 2, 0, 0, 48000);
    EXPECT_EQ(interleaved, (std::vector<float>{1, 1.5f, 1, 1.5f, 1, 1.5f, 1, 1.5f}));
    // A default-constructed signal adds nothing, whatever the buffer holds.
    Signal().renderAdd(interleaved.data(), 4, 2, 0, 0, 48000);
    EXPECT_EQ(interleaved[0], 1.0f);
}

TEST(SignalTest, SamplesLoopAndPlayAtTheirOwnRate)
{
    const Signal ramp = Signal::samples({0, 1, 2, 3}, 1, 48000);
    // The table has four frames, so a start at frame 2 gives 2, 3 and then wraps to 0.
    EXPECT_EQ(render(ramp, 6, 0, 2), (std::vector<float>{2, 3, 0, 1, 2, 3}));
    const Signal slow = Signal::samples({0, 1, 2, 3}, 1, 24000);
    // At 48000 Hz, output frames 0 to 5 fall on table positions 0, 0.5, 1, 1.5, 2 and 2.5. Each is
    // rounded down and nothing is interpolated, so every table frame sounds twice.
    EXPECT_EQ(render(slow, 6), (std::vector<float>{0, 0, 1, 1, 2, 2}));
    const Signal stereo = Signal::samples({1, -1, 2, -2}, 2, 48000);
    EXPECT_EQ(render(stereo, 3, 1), (std::vector<float>{-1, -2, -1}));
    EXPECT_EQ(render(stereo, 3, 2), (std::vector<float>{1, 2, 1})); // channel 2 hears channel 0
}

TEST(SignalTest, SumMixesItsParts)
{
    // The sum is as wide as its widest part. The mono part reaches both channels, which gives 1 +
    // 0.25 on channel 0 and -1 + 0.25 on channel 1.
    const Signal sum = Signal::sum({Signal::samples({0.25f}, 1, 48000), Signal::samples({1, -1}, 2, 48000)});
    EXPECT_EQ(sum.channelCount(), 2);
    EXPECT_EQ(render(sum, 2, 0), (std::vector<float>{1.25f, 1.25f}));
    EXPECT_EQ(render(sum, 2, 1), (std::vector<float>{-0.75f, -0.75f}));
    EXPECT_TRUE(Signal::sum({Signal(), Signal::silence()}).isSilent());
}

// Writes a minimal WAV file at 22050 Hz and returns its path, or an empty path if the file can't
// be opened. Format 1 is integer PCM and 3 is IEEE float. The file is flushed and closed when the
// function returns, so the caller can load it at once.
QString writeWav(const QString& name, quint16 format, quint16 bits, const QByteArray& data, quint16 channels = 1)
{
    const QString path = quilvaron::test::isolatedRoot() + "/" + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QDataStream out(&file);
    // WAV fields are little-endian while QDataStream defaults to big-endian. The tags and the data
    // go through writeRawData because the stream operators for byte arrays would put a length in
    // front.
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 rate = 22050;
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 header bytes minus 8 is 36, plus the
    // data.
    out << quint32(36 + data.size());
    out.writeRawData("WAVE", 4);
    out.writeRawData("fmt ", 4);
    // For two channels of 32 bits the frame size is 8 bytes and the byte rate 22050 * 8 = 176400.
    out << quint32(16) << format << channels << rate << quint32(rate * channels * bits / 8)
        << quint16(channels * bits / 8) << bits;
    out.writeRawData("data", 4);
    out << quint32(data.size());
    out.writeRawData(data.constData(), int(data.size()));
    return path;
}

TEST(SignalTest, WavFilesOfIntegerAndFloatSamplesLoad)
{
    QByteArray pcm16;
    QDataStream pcm(&pcm16, QIODevice::WriteOnly);
    pcm.setByteOrder(QDataStream::LittleEndian);
    // Integer samples are scaled by 32768, so 16384 loads as 0.5 and -32768 as exactly -1.
    pcm << qint16(16384) << qint16(-32768) << qint16(0);
    Signal signal;
    QString error;
    ASSERT_TRUE(Signal::loadWavFile(writeWav("pcm16.wav", 1, 16, pcm16), &signal, &error)) << error.toStdString();
    // Played at the file's own rate: two frames of output per frame of the file.
    EXPECT_EQ(render(signal, 6, 0, 0, 44100), (std::vector<float>{0.5f, 0.5f, -1.0f, -1.0f, 0.0f, 0.0f}));

    QByteArray floats;
    QDataStream fl(&floats, QIODevice::WriteOnly);
    fl.setByteOrder(QDataStream::LittleEndian);
    // By default QDataStream writes a float as an 8-byte double, which would not match the 32 bits
    // declared in the header.
    fl.setFloatingPointPrecision(QDataStream::SinglePrecision);
    fl << 0.125f << -0.75f;
    ASSERT_TRUE(Signal::loadWavFile(writeWav("float.wav", 3, 32, floats, 2), &signal, &error))
        << error.toStdString();
    EXPECT_EQ(signal.channelCount(), 2);
    // The two floats form a single stereo frame, so channel 1 of frame 0 is the second value.
    EXPECT_EQ(render(signal, 1, 1, 0, 22050), std::vector<float>{-0.75f});
}

TEST(SignalTest, UnreadableWavFilesAreRefusedWithAReason)
{
    const QString notWav = quilvaron::test::isolatedRoot() + "/text.wav";
    QFile file(notWav);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello, this is not audio");
    // Closing puts the text on disk before the loader opens the same path.
    file.close();
    const QString eightBit = writeWav("pcm8.wav", 1, 8, QByteArray(4, '\x80'));
    // Three ways to fail: content without a WAV header, a well-formed header with an unsupported
    // sample width, and no file at all.
    for (const QString& path : {notWav, eightBit, quilvaron::test::isolatedRoot() + "/missing.wav"}) {
        SCOPED_TRACE(path.toStdString());
        // An audible signal goes in, so the check for silence below can tell an untouched target
        // from one that was cleared.
        Signal signal = Signal::sine(1, 1);
        QString error;
        EXPECT_FALSE(Signal::loadWavFile(path, &signal, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(signal.isSilent()); // left as it was
    }
}

} // namespace
} // namespace quilvaron::coreaudio::test
