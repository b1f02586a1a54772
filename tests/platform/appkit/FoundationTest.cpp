/*
 * Checks how errors word themselves and how an attributed string divides its text into runs of
 * equal attributes.
 */
#include "AppKitFixture.h"

namespace quilvaron::appkit::test {
namespace {

using AppKitObjects = AppKitTest;

TEST_F(AppKitObjects, ErrorsDescribeThemselves)
{
    auto error = NSError::errorWithDomain(NSCocoaErrorDomain, 4, QStringLiteral("The file is gone."));
    EXPECT_EQ(error->localizedDescription(), "The file is gone.");
    EXPECT_EQ(error->description(), "Error Domain=NSCocoaErrorDomain Code=4 \"The file is gone.\"");
    // Without a description of its own, the error builds one that names its code.
    EXPECT_TRUE(NSError::errorWithDomain(NSCocoaErrorDomain, 1, {})->localizedDescription().contains("error 1"));
}

TEST_F(AppKitObjects, AttributedStringsKeepTheirRuns)
{
    auto text = std::make_shared<NSMutableAttributedString>(QStringLiteral("Output"));
    auto grey = NSColor::secondaryLabelColor();
    text->appendAttributedString(std::make_shared<NSAttributedString>(
        QStringLiteral("   usb"), NSAttributes{{NSForegroundColorAttributeName, grey}}));
    EXPECT_EQ(text->string(), "Output   usb");
    NSRange range;
    EXPECT_TRUE(text->attributesAtIndex(2, &range).empty());
    // "Output" fills indices 0 to 5. The appended text, three spaces and "usb", is the run of six
    // from index 6, and asking at index 7 still reports the start of that run.
    EXPECT_EQ(range, NSMakeRange(0, 6));
    const NSAttributes tail = text->attributesAtIndex(7, &range);
    EXPECT_EQ(range, NSMakeRange(6, 6));
    EXPECT_EQ(tail.at(NSForegroundColorAttributeName), grey);
    EXPECT_EQ(NSColor::secondaryLabelColor(), grey);
}

} // namespace
} // namespace quilvaron::appkit::test
