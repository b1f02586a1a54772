#pragma once

#include "foundation/NSObject.h"

#include <QString>

namespace quilvaron::foundation {

// A string object, for the places that take any object (represented objects,
// user info). Header-only.
class NSString : public NSObject {
public:
    explicit NSString(QString value = {}) : value_(std::move(value)) {}

    static std::shared_ptr<NSString> fromQString(const QString& value) { return std::make_shared<NSString>(value); }

    QString toQString() const { return value_; }
    bool isEqualToString(const QString& other) const { return value_ == other; }
    NSUInteger length() const { return NSUInteger(value_.size()); }
    QString description() const override { return value_; }

private:
    QString value_;
};

} // namespace quilvaron::foundation
