#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QString>

#include <map>

namespace quilvaron::appkit {

using NSAttributedStringKey = QString;
inline const NSAttributedStringKey NSForegroundColorAttributeName = QStringLiteral("NSColor");
inline const NSAttributedStringKey NSFontAttributeName = QStringLiteral("NSFont");

// Attribute name to value (an NSColor, an NSFont, ...).
using NSAttributes = std::map<NSAttributedStringKey, id>;

struct NSRange {
    NSUInteger location = 0;
    NSUInteger length = 0;
    friend bool operator==(const NSRange&, const NSRange&) = default;
};

inline NSRange NSMakeRange(NSUInteger location, NSUInteger length) { return {location, length}; }

// Text in runs, each with its attributes.
class NSAttributedString : public NSObject {
public:
    explicit NSAttributedString(const QString& text = {}, const NSAttributes& attributes = {});

    QString string() const;
    NSUInteger length() const { return NSUInteger(string().size()); }
    // The attributes at index; range (when given) becomes the run they cover.
    NSAttributes attributesAtIndex(NSUInteger index, NSRange* effectiveRange) const;

protected:
    struct Run {
        QString text;
        NSAttributes attributes;
    };
    static const std::vector<Run>& runsOf(const NSAttributedString& s) { return s.runs_; }
    std::vector<Run> runs_;
};

class NSMutableAttributedString : public NSAttributedString {
public:
    using NSAttributedString::NSAttributedString;

    void appendAttributedString(const std::shared_ptr<NSAttributedString>& other);
};

} // namespace quilvaron::appkit
