/*
 * Pins down the text of a request body: how single values are percent-encoded and how fields are
 * joined.
 */
#include "analytics/RequestForm.h"

#include <gtest/gtest.h>

namespace {

TEST(RequestFormTest, OnlyUnreservedBytesStayAsTheyAre)
{
    // The last case passes its length because a plain literal would end at the leading zero byte.
    const struct {
        std::string text;
        std::string encoded;
    } cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"a+b&c=d", "a%2Bb%26c%3Dd"},
        {"{\"_os\":\"Linux\"}", "%7B%22_os%22%3A%22Linux%22%7D"},
        {"caf\xc3\xa9", "caf%C3%A9"},
        {"/%", "%2F%25"},
        {std::string("\0\x7f\xff", 3), "%00%7F%FF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cly::percentEncode(c.text), c.encoded) << c.text;
}

TEST(RequestFormTest, FieldsGoInAscendingByteOrder)
{
    // Byte order puts "Z" before "_" and "_" before "a"; the space sorts "a b" before "app_key".
    const cly::RequestFields fields{{"tz", "60"}, {"_z", "1"}, {"Z", "2"}, {"app_key", "k"}, {"a b", "x&y"}};
    EXPECT_EQ(cly::formEncode(fields), "Z=2&_z=1&a%20b=x%26y&app_key=k&tz=60");
    EXPECT_EQ(cly::formEncode({}), "");
}

} // namespace
