#pragma once

#include <QString>

#include <memory>

namespace quilvaron::quartz {

inline const QString kCGColorSpaceSRGB = QStringLiteral("kCGColorSpaceSRGB");

class CGColorSpace {
public:
    explicit CGColorSpace(QString name);
    ~CGColorSpace();
    CGColorSpace(const CGColorSpace&) = delete;
    CGColorSpace& operator=(const CGColorSpace&) = delete;

    QString name() const { return name_; }

private:
    QString name_;
};

using CGColorSpaceRef = std::shared_ptr<CGColorSpace>;

// sRGB is the one colour space here; null for any other name.
CGColorSpaceRef CGColorSpaceCreateWithName(const QString& name);
// Drops this reference (the variable becomes null).
void CGColorSpaceRelease(CGColorSpaceRef& space);
QString CGColorSpaceGetName(const CGColorSpaceRef& space);

} // namespace quilvaron::quartz
