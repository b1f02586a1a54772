#pragma once

#include "foundation/NSObject.h"

#include <QEasingCurve>
#include <QString>

namespace quilvaron::quartz {

inline const QString kCAMediaTimingFunctionLinear = QStringLiteral("linear");
inline const QString kCAMediaTimingFunctionEaseIn = QStringLiteral("easeIn");
inline const QString kCAMediaTimingFunctionEaseOut = QStringLiteral("easeOut");
inline const QString kCAMediaTimingFunctionEaseInEaseOut = QStringLiteral("easeInEaseOut");
inline const QString kCAMediaTimingFunctionDefault = QStringLiteral("default");

// A cubic Bézier from (0, 0) to (1, 1) through two control points.
class CAMediaTimingFunction : public foundation::NSObject {
public:
    CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y);

    static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);
    // Null for an unknown name.
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const QString& name);

    // Index 0 is (0, 0), 1 and 2 the control points, 3 is (1, 1).
    void getControlPointAtIndex(std::size_t index, float values[2]) const;

    // The same curve for Qt's animations.
    QEasingCurve easingCurve() const;

private:
    float points_[4];
};

} // namespace quilvaron::quartz
