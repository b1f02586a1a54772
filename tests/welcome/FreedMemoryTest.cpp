// Freed heap blocks go back to the system when asked, also those that an
// ended thread left in its own heap behind a block still in use.
#include "FreedMemory.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

// The process's resident anonymous memory in kB, from /proc; -1 when unreadable.
long residentAnonymousKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("RssAnon:"))
            return line.mid(8).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

TEST(FreedMemory, WhatAnEndedThreadFreedGoesBackToTheSystem)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "only the GNU C library keeps freed pages until asked";
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's allocator stands in for the C library's heap and quarantines what is freed";
#endif
    constexpr int kBlocks = 40000;
    constexpr std::size_t kBlockBytes = 1000; // below the size that gets a mapping of its own
    void* kept = nullptr;
    std::thread([&kept] {
        std::vector<void*> blocks(kBlocks);
        for (void*& block : blocks) {
            block = std::malloc(kBlockBytes);
            std::memset(block, 1, kBlockBytes);
        }
        // The last block stays in use, so the heap cannot simply shrink from its end.
        kept = blocks.back();
        blocks.pop_back();
        for (void* block : blocks)
            std::free(block);
    }).join();

    const long before = residentAnonymousKb();
    ASSERT_GT(before, 0);
    quilvaron::returnFreedMemory();
    const long after = residentAnonymousKb();
    std::free(kept);
    EXPECT_GT(before - after, 20000) << "resident anonymous memory went from " << before << " kB to " << after
                                     << " kB";
}

} // namespace
