#include "PublishedFrame.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

using quilvaron::FrameState;
using quilvaron::PublishedFrame;

namespace {

// A frame whose every field follows from its index, so that a mixture of two
// frames shows.
FrameState frameNumber(std::uint32_t index)
{
    FrameState frame;
    frame.frameIndex = index;
    frame.bandCount = 28;
    for (int b = 0; b < 28; ++b) {
        frame.levels[b] = static_cast<float>(index % 1000) + b * 0.001f;
        frame.peaks[b] = static_cast<float>(index % 1000) + b * 0.002f;
    }
    frame.presence = static_cast<float>(index % 97);
    frame.rmsDb = -static_cast<float>(index % 120);
    frame.agcDb = static_cast<float>(index % 30);
    frame.epoch = index * 3;
    frame.permissionState = static_cast<std::int32_t>(index % 5);
    return frame;
}

bool isWhole(const FrameState& frame)
{
    // Frame 0 is the slot's defaults, there before the first publication.
    const FrameState expected = frame.frameIndex == 0 ? FrameState{} : frameNumber(frame.frameIndex);
    return std::memcmp(&expected, &frame, sizeof frame) == 0;
}

} // namespace

TEST(PublishedFrame, BeforeAnyPublicationReadersGetTheDefaults)
{
    PublishedFrame published;
    FrameState out;
    out.frameIndex = 99;
    out.rmsDb = 5.0f;
    ASSERT_TRUE(published.read(out));
    EXPECT_EQ(out.frameIndex, 0u);
    EXPECT_EQ(out.bandCount, 28);
    for (int b = 0; b < 32; ++b) {
        EXPECT_EQ(out.levels[b], 0.0f);
        EXPECT_EQ(out.peaks[b], 0.0f);
    }
    EXPECT_EQ(out.presence, 0.0f);
    EXPECT_EQ(out.rmsDb, -120.0f);
    EXPECT_EQ(out.agcDb, 0.0f);
    EXPECT_EQ(out.epoch, 0u);
    EXPECT_EQ(out.permissionState, 0);
    EXPECT_EQ(published.sequence(), 0u);
}

TEST(PublishedFrame, AReaderSeesTheNewestOfTwoPublications)
{
    PublishedFrame published;
    published.publish(frameNumber(1));
    EXPECT_EQ(published.sequence(), 2u);
    published.publish(frameNumber(2));
    EXPECT_EQ(published.sequence(), 4u);
    FrameState out;
    ASSERT_TRUE(published.read(out));
    EXPECT_EQ(out.frameIndex, 2u);
    EXPECT_TRUE(isWhole(out));
}

// One writer publishing as fast as it can, readers copying at the same time:
// every successful read is one whole published frame, never a mixture, and
// the frames a reader sees never go back.
TEST(PublishedFrame, ReadersNeverSeeATornFrame)
{
    PublishedFrame published;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        std::uint32_t index = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            published.publish(frameNumber(++index));
            // A short pause between publications, so that whole reads happen
            // even where the writer is slowed down (as under a sanitiser).
            for (int spin = 0; spin < 64 && !stop.load(std::memory_order_relaxed); ++spin) {
            }
        }
    });

    std::atomic<int> torn{0};
    std::atomic<int> backwards{0};
    std::atomic<long> successes{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r) {
        readers.emplace_back([&] {
            std::uint32_t last = 0;
            int whole = 0;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (whole < 20000 && std::chrono::steady_clock::now() < deadline) {
                FrameState out;
                if (!published.read(out))
                    continue;
                ++whole;
                ++successes;
                if (!isWhole(out))
                    ++torn;
                if (out.frameIndex < last)
                    ++backwards;
                last = out.frameIndex;
            }
        });
    }
    for (auto& reader : readers)
        reader.join();
    stop = true;
    writer.join();

    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_GT(successes.load(), 0);
}
