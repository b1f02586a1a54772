#pragma once

// Waits for a condition while the event loop runs, and fails the GoogleTest
// test when it has not come true in time. Qt Test's own QTRY_ macros report
// to Qt Test's result, which a GoogleTest run never reads, so their failures
// would go unnoticed.

#include <QTest>
#include <gtest/gtest.h>

#define ASSERT_EVENTUALLY(condition, timeoutMs)                                                              \
    ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return bool(condition); }, timeoutMs))                      \
        << "still not true after " << (timeoutMs) << " ms: " #condition

#define ASSERT_EVENTUALLY_EQ(actual, expected, timeoutMs)                                                    \
    ASSERT_TRUE(QTest::qWaitFor([&]() -> bool { return (actual) == (expected); }, timeoutMs))               \
        << "still not equal after " << (timeoutMs) << " ms: " #actual " == " #expected
