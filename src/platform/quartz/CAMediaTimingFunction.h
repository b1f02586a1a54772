#pragma once

#include "foundation/NSObject.h"

#include <QEasingCurve>

namespace quilvaron::quartz {

inline const QString kCAMediaTimingFunctionEaseInEaseOut = QStringLiteral("easeInEaseOut");

// A cubic Bézier from (0, 0) to (1, 1) through two control points.
class CAMediaTimingFunction : public foundation::NSObject {
public:
    CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y) : points_{c1x, c1y, c2x, c2y} {}

    static std::shared_ptr<CAMediaTimingFunction> functionWithControlPoints(float c1x, float c1y, float c2x, float c2y);
    // Null for a name other than kCAMediaTimingFunctionEaseInEaseOut.
    static std::shared_ptr<CAMediaTimingFunction> functionWithName(const QString& name);

    // Index 0 is (0, 0), 1 and 2 the control points, 3 is (1, 1).
    void getControlPointAtIndex(std::size_t index, float values[2]) const;

    // The same curve for Qt's animations.
    QEasingCurve easingCurve() const;

private:
    float points_[4];
};

} // namespace quilvaron::quartz
