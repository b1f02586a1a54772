/*
 * Checks how LevelFeed turns peaks into samples: write queues one value per channel, and readAdd
 * adds each peak to the output as a constant level, scaled by the RMS of a unit sine and held for
 * the span given to the constructor. Because a held peak can outlast a read, the position within
 * it has to carry over from call to call. The last tests set the limits: a late reader jumps to
 * the newest peaks, and a full feed loses new ones.
 */
#include "coreaudio/LevelFeed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quilvaron::coreaudio {
namespace {

// The RMS of a sine with peak 1.
const float kSine = float(1.0 / std::sqrt(2.0));

TEST(LevelFeedTest, EachPeakHoldsForItsSpanAsTheRmsOfASine)
{
    // Stereo peaks (1, 0.5) and (0.2, 0), two frames each, read in one go.
    LevelFeed feed(2, 2);
    const float peaks[] = {1.0f, 0.5f, 0.2f, 0.0f};
    // The count is in peaks, not values: two peaks of two channels are four floats.
    feed.write(peaks, 2);
    std::vector<float> out(10, 0.0f);
    // Two peaks of two frames cover four of the five frames, so the last pair stays at zero.
    feed.readAdd(out.data(), 5, 2);
    const std::vector<float> expected{kSine,        0.5f * kSine, kSine, 0.5f * kSine, 0.2f * kSine, 0.0f,
                                      0.2f * kSine, 0.0f,         0.0f,  0.0f};
    ASSERT_EQ(out.size(), expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
}

TEST(LevelFeedTest, ReadsOfAnySizeContinueTheHeldPeak)
{
    // Each list adds up to six frames, two peaks of three. With {4, 2} the first read ends one
    // frame into the second peak and the next must go on with the remaining two.
    const struct {
        std::vector<UInt32> reads;
    } cases[] = {{{1, 1, 1, 1, 1, 1}}, {{4, 2}}, {{5, 1}}, {{6}}, {{2, 3, 1}}};
    for (const auto& entry : cases) {
        LevelFeed feed(1, 3);
        const float peaks[] = {1.0f, 0.5f};
        feed.write(peaks, 2);
        std::vector<float> heard;
        for (const UInt32 frames : entry.reads) {
            // Zeroed for each read, since readAdd adds to what is there.
            std::vector<float> out(frames, 0.0f);
            feed.readAdd(out.data(), frames, 1);
            heard.insert(heard.end(), out.begin(), out.end());
        }
        const std::vector<float> expected{kSine, kSine, kSine, 0.5f * kSine, 0.5f * kSine, 0.5f * kSine};
        ASSERT_EQ(heard.size(), expected.size());
        for (std::size_t i = 0; i < heard.size(); ++i)
            EXPECT_FLOAT_EQ(heard[i], expected[i]) << "frame " << i << " of reads of " << entry.reads.size();
    }
}

TEST(LevelFeedTest, OnePeakChannelIsHeardOnEveryChannelAddedToWhatIsThere)
{
    LevelFeed feed(1, 1);
    const float peak = 1.0f;
    feed.write(&peak, 1);
    std::vector<float> out{1.0f, 2.0f};
    // One peak channel read into two output channels: 1 becomes about 1.707 and 2 about 2.707.
    feed.readAdd(out.data(), 1, 2);
    EXPECT_FLOAT_EQ(out[0], 1.0f + kSine);
    EXPECT_FLOAT_EQ(out[1], 2.0f + kSine);
}

TEST(LevelFeedTest, ALateReaderSkipsToTheNewestPeaks)
{
    // Ten peaks of one frame each have piled up; a read of two frames keeps
    // only the newest two.
    LevelFeed feed(1, 1);
    std::vector<float> peaks;
    for (int i = 1; i <= 10; ++i)
        peaks.push_back(float(i) / 10.0f);
    feed.write(peaks.data(), peaks.size());
    std::vector<float> out(2, 0.0f);
    feed.readAdd(out.data(), 2, 1);
    // Of 0.1 to 1.0, the eight oldest are skipped and 0.9 and 1.0 remain, in order.
    EXPECT_FLOAT_EQ(out[0], 0.9f * kSine);
    EXPECT_FLOAT_EQ(out[1], 1.0f * kSine);
    std::vector<float> after(1, 0.0f);
    feed.readAdd(after.data(), 1, 1);
    EXPECT_EQ(after[0], 0.0f); // nothing new: nothing heard
}

TEST(LevelFeedTest, AFullFeedDropsWhatDoesNotFit)
{
    LevelFeed feed(1, 1);
    std::vector<float> many(200, 0.5f);
    feed.write(many.data(), many.size());
    many.assign(1, 1.0f);
    // Had the louder peak been kept, it would be the newest and so the last of the 64 frames read
    // below.
    feed.write(many.data(), 1); // no room: lost
    std::vector<float> out(64, 0.0f);
    feed.readAdd(out.data(), 64, 1);
    // All 64 at the old level also means that the feed holds at least that many peaks.
    for (const float value : out)
        EXPECT_FLOAT_EQ(value, 0.5f * kSine);
}

} // namespace
} // namespace quilvaron::coreaudio
