/*
 * Checks how an appcast feed is parsed and how versions are compared. Each feed goes through
 * parseAppcast, which gives a list of items or nothing together with a reason, and newestItem then
 * picks from that list. Links that are not web links are dropped without failing the feed, while
 * an item without a valid version makes all of it fail.
 */
#include "updates/Appcast.h"

#include <gtest/gtest.h>

using namespace quilvaron::updates;

namespace {

// Wraps the items in a complete RSS document, so a test spells out only the part it is about.
QByteArray feed(const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel><title>quilvaron</title>" + items
        + "</channel></rss>";
}

TEST(AppcastTest, ReadsEveryItemWithItsLinks)
{
    QString error;
    const auto items = parseAppcast(feed("<item><title>a</title><version>0.3.1</version><shortVersion>0.3.1 beta</shortVersion>"
                                         "<description>Faster bars.</description>"
                                         "<releaseNotesLink>https://example.com/notes</releaseNotesLink>"
                                         "<downloadLink>https://example.com/q.dmg</downloadLink></item>"
                                         "<item><version>0.2</version><unknown>x</unknown></item>"),
                                    &error);
    ASSERT_TRUE(items) << error.toStdString();
    // The unknown element in the second item is skipped and does not cost the item.
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0).version, "0.3.1");
    EXPECT_EQ(items->at(0).shortVersion, "0.3.1 beta");
    EXPECT_EQ(items->at(0).description, "Faster bars.");
    EXPECT_EQ(items->at(0).releaseNotesLink, QUrl("https://example.com/notes"));
    EXPECT_EQ(items->at(0).downloadLink, QUrl("https://example.com/q.dmg"));
    EXPECT_EQ(items->at(1).shortVersion, "0.2") << "the version stands in for a missing short version";
    EXPECT_TRUE(items->at(1).downloadLink.isEmpty());
    // The result points into the list itself, so it is valid only while the list lives and is
    // unchanged.
    EXPECT_EQ(newestItem(*items), &items->at(0));
}

TEST(AppcastTest, OnlyWebLinksAreKept)
{
    // Other schemes, plain text and an https address without a host: each has to end as an empty
    // link.
    const char* links[] = {"file:///bin/sh", "javascript:alert(1)", "ftp://example.com/q.dmg", "not a link", "https://"};
    for (const char* link : links) {
        const auto items = parseAppcast(
            feed("<item><version>1.0</version><downloadLink>" + QByteArray(link) + "</downloadLink>"
                 "<releaseNotesLink>" + QByteArray(link) + "</releaseNotesLink></item>"),
            nullptr);
        // A bad link costs only the link; the item is still there.
        ASSERT_TRUE(items) << link;
        EXPECT_TRUE(items->at(0).downloadLink.isEmpty()) << link;
        EXPECT_TRUE(items->at(0).releaseNotesLink.isEmpty()) << link;
    }
}

TEST(AppcastTest, ABadFeedIsAnErrorWithItsReason)
{
    // The documents fail at different stages: not RSS at all, XML that ends too early, an item
    // with a missing or malformed version, and RSS without a channel.
    const struct {
        QByteArray document;
        const char* reason;
    } cases[] = {
        {"", "not an RSS document"},
        {"<html><body>Not found</body></html>", "not an RSS document"},
        {"<rss><channel><item><version>1.0</version>", "could not be read"},
        {feed("<item><version>one</version></item>"), "no valid version"},
        {feed("<item><title>no version</title></item>"), "no valid version"},
        {"<rss version=\"2.0\"></rss>", "no channel"},
    };
    for (const auto& c : cases) {
        QString error;
        EXPECT_FALSE(parseAppcast(c.document, &error)) << c.document.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason))) << error.toStdString();
    }
    // A channel without items is a valid feed: the list is there but empty, and newestItem answers
    // with null. The error pointer may be null too.
    const auto empty = parseAppcast(feed(""), nullptr);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(newestItem(*empty), nullptr);
}

TEST(AppcastTest, VersionsCompareSegmentBySegment)
{
    // Segments compare as numbers, so 0.10 is above 0.9, and a missing segment counts as zero, so
    // 0.3 equals 0.3.0. The first difference decides: 1 is above 0.99.99.
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"0.3.1", "0.3.0", 1}, {"0.3.0", "0.3.0", 0}, {"0.3", "0.3.0", 0}, {"0.2.9", "0.3.0", -1},
        {"0.10", "0.9", 1},    {"1", "0.99.99", 1},   {"0.3.0", "0.3.1", -1},
    };
    for (const auto& c : cases) {
        const int result = compareVersions(QString::fromLatin1(c.a), QString::fromLatin1(c.b));
        // Reduces the result to -1, 0 or 1, because only its sign matters and not its size.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    }
    EXPECT_TRUE(isVersion("0.3.1"));
    EXPECT_FALSE(isVersion("0.3.1-beta"));
    EXPECT_FALSE(isVersion(""));
}

} // namespace
