// The capture IO procedure, called directly with buffer lists of every shape:
// how one cycle becomes one mono block in the system-audio ring.
#include "CoreAudioTapSource.h"
#include "SampleRing.h"

#include "coreaudio/AudioBufferListStorage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace quilvaron;
using namespace quilvaron::coreaudio;

namespace {

// Takes as many samples as are available, which leaves the ring empty, so a test can run several
// cycles on one source and look at each alone.
std::vector<float> drain(SampleRing& ring)
{
    std::vector<float> samples(ring.available());
    ring.read(samples.data(), samples.size());
    return samples;
}

// Hands the source over as the client data of the procedure, the way it gets its object back in a
// static function. No device is involved, hence the unknown object.
OSStatus runCycle(CoreAudioTapSource& source, const AudioBufferList* input, AudioBufferList* output = nullptr)
{
    return CoreAudioTapSource::ioProc(kUnknownObject, input, output, &source);
}

// An input of `frames` frames, each buffer filled with fill(buffer, sample).
AudioBufferListStorage makeInput(const std::vector<UInt32>& channels, UInt32 frames,
                                 float (*fill)(UInt32 buffer, UInt32 sample))
{
    AudioBufferListStorage input(channels, frames);
    input.setFrames(frames);
    for (UInt32 b = 0; b < input.bufferCount(); ++b) {
        // The index runs over samples, not frames: a buffer of 512 stereo frames is filled with
        // indices 0 to 1023, the left channel on the even ones.
        for (UInt32 i = 0; i < frames * input.channels(b); ++i)
            input.samples(b)[i] = fill(b, i);
    }
    return input;
}

TEST(CaptureCallback, AnInterleavedStereoCycleBecomesItsMonoMean)
{
    CoreAudioTapSource source;
    // Left 0.25, right 0.75 on every frame.
    auto input = makeInput({2}, 512, [](UInt32, UInt32 i) { return i % 2 ? 0.75f : 0.25f; });
    EXPECT_EQ(runCycle(source, input.list()), kNoError);

    const std::vector<float> mono = drain(*source.ring());
    ASSERT_EQ(mono.size(), 512u);
    for (const float s : mono)
        ASSERT_FLOAT_EQ(s, 0.5f);
    EXPECT_EQ(source.callbackCount(), 1u);
    EXPECT_EQ(source.overrunCount(), 0u);
}

TEST(CaptureCallback, AnInterleavedBufferReportingNoChannelsIsMono)
{
    CoreAudioTapSource source;
    auto input = makeInput({1}, 300, [](UInt32, UInt32 i) { return float(i); });
    // A count of zero has to be taken as one channel. Each sample holds its own index, so a last
    // value of 299 shows that all 300 were read one by one.
    input.list()->buffers[0].numberChannels = 0;
    runCycle(source, input.list());
    const std::vector<float> mono = drain(*source.ring());
    ASSERT_EQ(mono.size(), 300u);
    EXPECT_EQ(mono[299], 299.0f);
}

TEST(CaptureCallback, TwentyPlanesAreMixedFromTheFirstSixteen)
{
    CoreAudioTapSource source;
    // Plane b holds b everywhere: the first sixteen average 7.5; planes 16-19
    // would pull the mean up if they were mixed.
    auto input = makeInput(std::vector<UInt32>(20, 1), 256, [](UInt32 b, UInt32) { return float(b); });
    // The planes 0 to 15 sum to 120, and 120 / 16 = 7.5. All twenty would give 190 / 20 = 9.5.
    runCycle(source, input.list());
    const std::vector<float> mono = drain(*source.ring());
    ASSERT_EQ(mono.size(), 256u);
    for (const float s : mono)
        ASSERT_FLOAT_EQ(s, 7.5f);
}

TEST(CaptureCallback, ANullPlaneIsSilentButStillCounts)
{
    CoreAudioTapSource source;
    auto input = makeInput({1, 1}, 64, [](UInt32, UInt32) { return 1.0f; });
    // Only the pointer is cleared; the reported size stays. The plane adds zeros while the divisor
    // remains two, so the mean is (1 + 0) / 2 = 0.5.
    input.list()->buffers[1].data = nullptr;
    runCycle(source, input.list());
    const std::vector<float> mono = drain(*source.ring());
    ASSERT_EQ(mono.size(), 64u);
    EXPECT_FLOAT_EQ(mono[0], 0.5f);
}

TEST(CaptureCallback, PlanesAreNeverReadPastTheShortestOne)
{
    CoreAudioTapSource source;
    auto input = makeInput({1, 1}, 512, [](UInt32, UInt32) { return 1.0f; });
    // Shrinks only the reported size, to 100 frames. The block has to end there, although the
    // other plane has 512.
    input.list()->buffers[1].dataByteSize = 100 * sizeof(float);
    runCycle(source, input.list());
    EXPECT_EQ(drain(*source.ring()).size(), 100u);
}

TEST(CaptureCallback, ACycleOf10000FramesContributesItsFirst8192)
{
    CoreAudioTapSource source;
    // The limit applies to frames in both layouts, interleaved stereo and two planes.
    for (const std::vector<UInt32>& shape : {std::vector<UInt32>{2}, std::vector<UInt32>{1, 1}}) {
        SCOPED_TRACE(shape.size());
        // In the interleaved buffer, sample 16384 is the first one after frame 8191, so a 9.0 in
        // the result would mean reading too far. A plane has only 10000 samples and never reaches
        // that index; there the size alone shows the limit.
        auto input = makeInput(shape, 10000, [](UInt32, UInt32 i) { return i < 8192 * 2 ? 0.5f : 9.0f; });
        runCycle(source, input.list());
        const std::vector<float> mono = drain(*source.ring());
        ASSERT_EQ(mono.size(), 8192u);
        EXPECT_FLOAT_EQ(mono.front(), 0.5f);
        EXPECT_FLOAT_EQ(mono.back(), 0.5f);
    }
}

TEST(CaptureCallback, NotANumberAndInfinityBecomeSilence)
{
    CoreAudioTapSource source;
    // The values stand inside the lambda because makeInput() takes a plain function pointer, to
    // which only a lambda without captures converts.
    auto input = makeInput({1}, 4, [](UInt32, UInt32 i) {
        const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(), 0.25f};
        return values[i];
    });
    runCycle(source, input.list());
    // Each bad sample is replaced on its own, and the good one after them is kept. A NaN left in
    // the ring would fail the comparison, since it equals nothing.
    EXPECT_EQ(drain(*source.ring()), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.25f}));
}

TEST(CaptureCallback, OutputBuffersAreSilenced)
{
    CoreAudioTapSource source;
    auto input = makeInput({2}, 128, [](UInt32, UInt32) { return 0.1f; });
    // Filled with a value other than zero, so that the zeros found afterwards must have been
    // written by the cycle. The two buffers differ in channels to check that each is cleared to
    // its full length, 256 and 128 samples.
    auto output = makeInput({2, 1}, 128, [](UInt32, UInt32) { return 0.9f; });
    runCycle(source, input.list(), output.list());
    for (UInt32 b = 0; b < output.bufferCount(); ++b) {
        for (UInt32 i = 0; i < 128 * output.channels(b); ++i)
            ASSERT_EQ(output.samples(b)[i], 0.0f) << "buffer " << b << " sample " << i;
    }
}

TEST(CaptureCallback, ACycleWithoutInputIsCountedButAddsNothing)
{
    CoreAudioTapSource source;
    // A list that exists but holds no buffers, as opposed to the null list of the first cycle.
    AudioBufferListStorage empty({}, 0);
    auto nullData = makeInput({2}, 64, [](UInt32, UInt32) { return 1.0f; });
    nullData.list()->buffers[0].data = nullptr;
    auto noFrames = makeInput({2}, 0, [](UInt32, UInt32) { return 1.0f; });

    runCycle(source, nullptr);
    runCycle(source, empty.list());
    runCycle(source, nullData.list());
    runCycle(source, noFrames.list());
    // The counter shows that the procedure is being called at all, so it rises even when a cycle
    // brings nothing.
    EXPECT_EQ(source.callbackCount(), 4u);
    EXPECT_EQ(source.ring()->available(), 0u);
}

TEST(CaptureCallback, ABlockThatDoesNotFitIsDroppedWholeAndCounted)
{
    CoreAudioTapSource source;
    auto input = makeInput({1}, 8192, [](UInt32, UInt32) { return 0.5f; });
    // Eight blocks of 8192 samples make 65536, which fills the ring to exactly its capacity
    // without an overrun. Nothing is drained in between.
    for (int i = 0; i < 8; ++i)
        runCycle(source, input.list());
    EXPECT_EQ(source.ring()->available(), SampleRing::Capacity);
    EXPECT_EQ(source.overrunCount(), 0u);

    // The ninth block finds no room. None of it is written and the stored samples stay, the
    // overrun count rises by one for the block, and the cycle itself still counts as a callback.
    runCycle(source, input.list());
    EXPECT_EQ(source.overrunCount(), 1u);
    EXPECT_EQ(source.ring()->available(), SampleRing::Capacity);
    EXPECT_EQ(source.callbackCount(), 9u);
}

} // namespace
