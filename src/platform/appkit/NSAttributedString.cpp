/*
 * Keeps text as a list of runs, each a piece of string with one set of attributes. Positions are
 * not stored, so lookups add up run lengths from the front.
 */
#include "appkit/NSAttributedString.h"

namespace quilvaron::appkit {

NSAttributedString::NSAttributedString(const QString& text, const NSAttributes& attributes)
{
    if (!text.isEmpty())
        runs_.push_back({text, attributes});
}

// Joins the runs on every call, so length() builds the whole string too.
QString NSAttributedString::string() const
{
    QString text;
    for (const Run& run : runs_)
        text += run.text;
    return text;
}

NSAttributes NSAttributedString::attributesAtIndex(NSUInteger index, NSRange* effectiveRange) const
{
    NSUInteger start = 0;
    for (const Run& run : runs_) {
        const NSUInteger end = start + NSUInteger(run.text.size());
        // With runs "ab" and "cde", index 3 falls in the second run and gives the range {2, 3}.
        // Index 5 is past the end and gives no attributes and {5, 0}.
        if (index < end) {
            if (effectiveRange)
                *effectiveRange = NSMakeRange(start, end - start);
            return run.attributes;
        }
        start = end;
    }
    if (effectiveRange)
        *effectiveRange = NSMakeRange(index, 0);
    return {};
}

void NSMutableAttributedString::appendAttributedString(const std::shared_ptr<NSAttributedString>& other)
{
    // Appending a string to itself is skipped, since push_back could reallocate the very vector
    // the loop walks.
    if (!other || other.get() == this)
        return;
    // Runs are not merged, even when neighbours have equal attributes, so effective ranges stop at
    // each seam.
    for (const Run& run : runsOf(*other))
        runs_.push_back(run);
}

} // namespace quilvaron::appkit
