/*
 * Checks the frame queue between a writer and an audio reader, with small numbered ramps so that
 * lost, repeated or reordered frames show in the output. Writes and reads count frames, not
 * samples, and reading adds to the output and consumes what it read. The last test reads several
 * buffers through one MixedFeed.
 */
#include "coreaudio/StreamBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace quilvaron::coreaudio {
namespace {

// Values start at 1 by default, so a frame that was read can't be mistaken for an output slot left
// at 0.
std::vector<float> ramp(std::size_t count, float start = 1)
{
    std::vector<float> values(count);
    std::iota(values.begin(), values.end(), start);
    return values;
}

TEST(StreamBufferTest, FramesComeOutInOrderAddedToWhatIsThere)
{
    StreamBuffer buffer(2, 64);
    const auto frames = ramp(8); // four stereo frames
    buffer.write(frames.data(), 4);
    std::vector<float> out(8, 10.0f);
    buffer.readAdd(out.data(), 4, 2);
    EXPECT_EQ(out, (std::vector<float>{11, 12, 13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(buffer.availableFrames(), 0u);
}

TEST(StreamBufferTest, WhatHasNotArrivedLeavesTheOutputAlone)
{
    StreamBuffer buffer(1, 64);
    const auto frames = ramp(2);
    buffer.write(frames.data(), 2);
    std::vector<float> out(4, 0.0f);
    buffer.readAdd(out.data(), 4, 1);
    EXPECT_EQ(out, (std::vector<float>{1, 2, 0, 0}));
}

// Output channel c takes buffer channel c modulo the buffer's channel count. Mono therefore
// reaches both outputs, while a single output gets channel 0 alone, 1 and not a mixdown of 1.5.
TEST(StreamBufferTest, ChannelsAreMappedByModulo)
{
    StreamBuffer mono(1, 16);
    const float one[] = {0.5f};
    mono.write(one, 1);
    std::vector<float> stereo(2, 0.0f);
    mono.readAdd(stereo.data(), 1, 2);
    EXPECT_EQ(stereo, (std::vector<float>{0.5f, 0.5f}));

    StreamBuffer wide(2, 16);
    const float frame[] = {1, 2};
    wide.write(frame, 1);
    std::vector<float> single(1, 0.0f);
    wide.readAdd(single.data(), 1, 1);
    EXPECT_EQ(single, std::vector<float>{1});
}

TEST(StreamBufferTest, ALateReaderSkipsToTheNewestAudio)
{
    StreamBuffer buffer(1, 1024);
    const auto frames = ramp(100);
    buffer.write(frames.data(), 100); // far more than three buffers of 4
    std::vector<float> out(4, 0.0f);
    // With 100 frames waiting and 4 wanted, the backlog exceeds 3 * 4 = 12, so the reader jumps to
    // the newest four.
    buffer.readAdd(out.data(), 4, 1);
    EXPECT_EQ(out, (std::vector<float>{97, 98, 99, 100}));
}

TEST(StreamBufferTest, AFullBufferDropsWhatDoesNotFitAndWrapsAround)
{
    StreamBuffer buffer(1, 8);
    const auto first = ramp(12);
    // Of twelve frames the first eight stay and 9 to 12 are dropped; a full buffer never
    // overwrites unread audio.
    buffer.write(first.data(), 12);
    EXPECT_EQ(buffer.availableFrames(), 8u);
    std::vector<float> out(8, 0.0f);
    buffer.readAdd(out.data(), 8, 1);
    EXPECT_EQ(out, ramp(8));
    const auto second = ramp(6, 50);
    buffer.write(second.data(), 6); // across the end of the storage
    std::vector<float> again(6, 0.0f);
    buffer.readAdd(again.data(), 6, 1);
    EXPECT_EQ(again, second);
}

// Each part adds to the same output, so every frame becomes 1 + 2.
TEST(StreamBufferTest, AMixedFeedAddsItsParts)
{
    auto a = std::make_shared<StreamBuffer>(1, 16);
    auto b = std::make_shared<StreamBuffer>(1, 16);
    const float ones[] = {1, 1};
    const float twos[] = {2, 2};
    a->write(ones, 2);
    b->write(twos, 2);
    MixedFeed feed({a, b});
    std::vector<float> out(2, 0.0f);
    feed.readAdd(out.data(), 2, 1);
    EXPECT_EQ(out, (std::vector<float>{3, 3}));
}

} // namespace
} // namespace quilvaron::coreaudio
