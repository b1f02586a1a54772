#pragma once

#include "foundation/NSObject.h"

#include <QString>

namespace quilvaron::foundation {

// A string object, for the places that take any object (represented objects).
class NSString : public NSObject {
public:
    explicit NSString(QString value = {}) : value_(std::move(value)) {}

    static std::shared_ptr<NSString> fromQString(const QString& value) { return std::make_shared<NSString>(value); }

    QString toQString() const { return value_; }
    QString description() const override { return value_; }

private:
    QString value_;
};

} // namespace quilvaron::foundation
