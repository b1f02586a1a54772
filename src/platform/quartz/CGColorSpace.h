#pragma once

#include <QString>

#include <cstddef>
#include <memory>

namespace quilvaron::quartz {

inline const QString kCGColorSpaceSRGB = QStringLiteral("kCGColorSpaceSRGB");
inline const QString kCGColorSpaceLinearSRGB = QStringLiteral("kCGColorSpaceLinearSRGB");
inline const QString kCGColorSpaceDisplayP3 = QStringLiteral("kCGColorSpaceDisplayP3");
inline const QString kCGColorSpaceGenericGrayGamma2_2 = QStringLiteral("kCGColorSpaceGenericGrayGamma2_2");

enum CGColorSpaceModel { kCGColorSpaceModelUnknown = -1, kCGColorSpaceModelMonochrome = 0, kCGColorSpaceModelRGB = 1 };

class CGColorSpace {
public:
    CGColorSpace(QString name, CGColorSpaceModel model);
    ~CGColorSpace();
    CGColorSpace(const CGColorSpace&) = delete;
    CGColorSpace& operator=(const CGColorSpace&) = delete;

    QString name() const { return name_; }
    CGColorSpaceModel model() const { return model_; }

private:
    QString name_;
    CGColorSpaceModel model_;
};

using CGColorSpaceRef = std::shared_ptr<CGColorSpace>;

// Null for a name this system does not know.
CGColorSpaceRef CGColorSpaceCreateWithName(const QString& name);
CGColorSpaceRef CGColorSpaceCreateDeviceRGB();
CGColorSpaceRef CGColorSpaceRetain(const CGColorSpaceRef& space);
// Drops this reference (the variable becomes null).
void CGColorSpaceRelease(CGColorSpaceRef& space);
QString CGColorSpaceGetName(const CGColorSpaceRef& space);
CGColorSpaceModel CGColorSpaceGetModel(const CGColorSpaceRef& space);
std::size_t CGColorSpaceGetNumberOfComponents(const CGColorSpaceRef& space);

} // namespace quilvaron::quartz
