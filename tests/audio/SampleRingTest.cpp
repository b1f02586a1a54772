/*
 * Exercises a bounded ring of float samples, first on one thread and then between a producer and a
 * consumer thread. Blocks are runs of consecutive numbers, so a lost, repeated or misplaced sample
 * shows in the values themselves. A push stores its whole block together with an epoch or changes
 * nothing, and reads take the oldest samples first. The consumer can also drop unread samples,
 * either down to a newest few or altogether.
 */
#include "SampleRing.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <thread>
#include <vector>

using quilvaron::SampleRing;

namespace {

constexpr std::uint64_t kCapacity = SampleRing::Capacity;

// Gives from, from + 1 and so on: counting(50, 100) holds 100 to 149 and so continues
// counting(100).
std::vector<float> counting(std::size_t count, float from = 0.0f)
{
    std::vector<float> samples(count);
    std::iota(samples.begin(), samples.end(), from);
    return samples;
}

// Reads at most max samples and trims the vector to the number that read reports, so comparing the
// result checks the count as well as the values.
std::vector<float> readAll(SampleRing& ring, std::uint64_t max = kCapacity)
{
    std::vector<float> out(static_cast<std::size_t>(max));
    out.resize(static_cast<std::size_t>(ring.read(out.data(), max)));
    return out;
}

struct SampleRingTest : ::testing::Test {
    std::unique_ptr<SampleRing> ring = std::make_unique<SampleRing>();
};

} // namespace

TEST_F(SampleRingTest, ANewRingIsEmpty)
{
    EXPECT_EQ(ring->available(), 0u);
    // The -1 is a marker: a read from an empty ring must leave the caller's buffer untouched.
    float out[4] = {-1, -1, -1, -1};
    EXPECT_EQ(ring->read(out, 4), 0u);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(ring.get()) % 64, 0u);
}

TEST_F(SampleRingTest, ReadReturnsThePushedBlocksInOrder)
{
    const auto first = counting(100);
    const auto second = counting(50, 100.0f);
    ASSERT_TRUE(ring->push(first.data(), 100, 3));
    ASSERT_TRUE(ring->push(second.data(), 50, 4));
    EXPECT_EQ(ring->available(), 150u);
    // The epoch is that of the latest push, even though all samples of epoch 3 are still unread;
    // it is not queued along with them.
    EXPECT_EQ(ring->lastEpoch(), 4u);

    // 120 samples span both pushes, since the ring keeps no block borders. The remaining 30 start
    // at 120.
    EXPECT_EQ(readAll(*ring, 120), counting(120));
    EXPECT_EQ(ring->available(), 30u);
    EXPECT_EQ(readAll(*ring), counting(30, 120.0f));
}

// Every slot is usable: full and empty are told apart without keeping one free.
TEST_F(SampleRingTest, APushOfExactlyTheFreeSpaceFillsTheRing)
{
    const auto some = counting(1000);
    ASSERT_TRUE(ring->push(some.data(), 1000, 0));
    const auto rest = counting(kCapacity - 1000, 1000.0f);
    ASSERT_TRUE(ring->push(rest.data(), static_cast<unsigned>(rest.size()), 1));
    EXPECT_EQ(ring->available(), kCapacity);

    const float one = -5.0f;
    EXPECT_FALSE(ring->push(&one, 1, 9));
    EXPECT_EQ(ring->available(), kCapacity);
    // The refused push must not leave its epoch 9 behind.
    EXPECT_EQ(ring->lastEpoch(), 1u);
    EXPECT_EQ(readAll(*ring), counting(kCapacity));
}

TEST_F(SampleRingTest, ABlockThatDoesNotFitIsRefusedWhole)
{
    const auto big = counting(kCapacity - 10);
    ASSERT_TRUE(ring->push(big.data(), static_cast<unsigned>(big.size()), 0));
    // One sample more than the 10 free places. Storing the 10 that fit would break the stream in
    // the middle of a block.
    const auto block = counting(11, -100.0f);
    EXPECT_FALSE(ring->push(block.data(), 11, 0));
    EXPECT_EQ(ring->available(), kCapacity - 10);

    auto empty = std::make_unique<SampleRing>();
    const auto tooLong = counting(kCapacity + 1);
    EXPECT_FALSE(empty->push(tooLong.data(), static_cast<unsigned>(tooLong.size()), 0));
    EXPECT_EQ(empty->available(), 0u);
}

TEST_F(SampleRingTest, ABlockAcrossTheEndOfTheStorageWrapsToTheStart)
{
    // Filling and draining moves both the write and the read position to 100 short of the end
    // while leaving the ring empty.
    const auto lead = counting(kCapacity - 100);
    ASSERT_TRUE(ring->push(lead.data(), static_cast<unsigned>(lead.size()), 0));
    ASSERT_EQ(readAll(*ring).size(), lead.size());

    // 300 samples from position 65436: 100 at the end, 200 from position 0.
    const auto block = counting(300, 7.0f);
    ASSERT_TRUE(ring->push(block.data(), 300, 0));
    EXPECT_EQ(readAll(*ring), block);

    // And the next read that crosses the end.
    const auto more = counting(kCapacity - 250, 1.0f);
    ASSERT_TRUE(ring->push(more.data(), static_cast<unsigned>(more.size()), 0));
    EXPECT_EQ(readAll(*ring), more);
}

TEST_F(SampleRingTest, APushOfNothingKeepsTheIndicesAndStoresTheEpoch)
{
    const auto block = counting(10);
    ASSERT_TRUE(ring->push(block.data(), 10, 1));
    // With a count of 0 the null pointer must not be followed, and the push still succeeds.
    EXPECT_TRUE(ring->push(nullptr, 0, 7));
    EXPECT_EQ(ring->lastEpoch(), 7u);
    EXPECT_EQ(ring->available(), 10u);
}

TEST_F(SampleRingTest, KeepNewestSkipsOnlyTheOlderSamples)
{
    const auto block = counting(1000);
    ASSERT_TRUE(ring->push(block.data(), 1000, 0));
    // The argument is an upper limit: asking to keep as many as there are, or more, skips nothing.
    ring->keepNewest(1000);
    ring->keepNewest(5000);
    EXPECT_EQ(ring->available(), 1000u);

    ring->keepNewest(64);
    EXPECT_EQ(ring->available(), 64u);
    // 1000 - 64 = 936 samples were skipped, so the first one kept is number 936.
    EXPECT_EQ(readAll(*ring, 64), counting(64, 936.0f));

    ring->keepNewest(0);
    EXPECT_EQ(ring->available(), 0u);
}

TEST_F(SampleRingTest, ReadingNothingLeavesTheRingAsItWas)
{
    const auto block = counting(10);
    ASSERT_TRUE(ring->push(block.data(), 10, 0));
    float out[1] = {-1.0f};
    EXPECT_EQ(ring->read(out, 0), 0u);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(ring->available(), 10u);
}

TEST_F(SampleRingTest, FlushDiscardsEverythingUnread)
{
    const auto block = counting(500);
    ASSERT_TRUE(ring->push(block.data(), 500, 0));
    ring->flush();
    EXPECT_EQ(ring->available(), 0u);
    EXPECT_TRUE(readAll(*ring).empty());

    const auto next = counting(3, 42.0f);
    ASSERT_TRUE(ring->push(next.data(), 3, 0));
    EXPECT_EQ(readAll(*ring), next);
}

// Streams stay below 2^24 samples, so every index is exact as a float.

// A producer thread pushes a counting stream in blocks of varying size and
// retries a refused block; the consumer must see the whole stream in order.
TEST_F(SampleRingTest, CarriesAStreamIntactFromOneThreadToAnother)
{
    // About 61 times the capacity, so the positions wrap often.
    constexpr std::uint64_t kTotal = 4'000'000;
    std::thread producer([&] {
        // Large enough for every size below: the remainder is at most 8190, so size never exceeds
        // 8191.
        std::vector<float> block(8192);
        std::uint64_t sent = 0;
        unsigned size = 1;
        while (sent < kTotal) {
            const unsigned count = static_cast<unsigned>(std::min<std::uint64_t>(size, kTotal - sent));
            for (unsigned i = 0; i < count; ++i)
                block[i] = static_cast<float>(sent + i);
            if (ring->push(block.data(), count, 0)) {
                sent += count;
                // Gives 1, 8, 57, 400, 2801, 3226 and so on, so blocks meet the end of the storage
                // at varying places. After a refusal neither sent nor size moves, and the same
                // block is tried again.
                size = size * 7 % 8191 + 1;
            } else {
                std::this_thread::yield();
            }
        }
    });

    std::vector<float> out(3000);
    std::uint64_t received = 0;
    // A flag and not an ASSERT in the loop: returning early would destroy a thread that is still
    // joinable, which ends the program.
    bool inOrder = true;
    while (received < kTotal) {
        const std::uint64_t n = ring->read(out.data(), out.size());
        for (std::uint64_t i = 0; i < n; ++i)
            inOrder = inOrder && out[i] == static_cast<float>(received + i);
        received += n;
        // The producer may be pushing while this is computed; the answer must stay within the
        // capacity even then.
        EXPECT_LE(ring->available(), kCapacity);
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(received, kTotal);
    EXPECT_EQ(ring->available(), 0u);
}

// The consumer keeps only the newest samples each time, as the DSP worker
// does: what it reads is always an in-order run of the stream.
TEST_F(SampleRingTest, KeepNewestAgainstARunningProducerReadsInOrderRuns)
{
    constexpr std::uint64_t kTotal = 512 * 4000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<float> block(512);
        std::uint64_t sent = 0;
        while (sent < kTotal) {
            for (unsigned i = 0; i < 512; ++i)
                block[i] = static_cast<float>(sent + i);
            if (ring->push(block.data(), 512, 1))
                sent += 512;
            else
                std::this_thread::yield();
        }
        done = true;
    });

    std::vector<float> out(8192);
    float last = -1.0f;
    bool increasing = true;
    // The order of the two tests matters. Once done is seen, the last push is visible to
    // available(). Asked the other way round, the ring could look empty just before the last push
    // and done be set just after, leaving samples unread.
    while (!done || ring->available() > 0) {
        ring->keepNewest(8192);
        const std::uint64_t n = ring->read(out.data(), 8192);
        for (std::uint64_t i = 0; i < n; ++i) {
            // Increasing is all that can be asked, as skipped samples leave gaps. Because last
            // carries over from read to read, the borders between reads are checked too.
            increasing = increasing && out[i] > last;
            last = out[i];
        }
    }
    producer.join();
    EXPECT_TRUE(increasing);
    // However much was skipped, the very newest sample must arrive.
    EXPECT_EQ(last, static_cast<float>(kTotal - 1));
}
