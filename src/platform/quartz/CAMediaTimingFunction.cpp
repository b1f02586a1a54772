/*
 * Stores only the two inner control points of a timing curve; the fixed ends (0, 0) and (1, 1) are
 * filled in by the methods that read it.
 */
#include "quartz/CAMediaTimingFunction.h"

#include <QPointF>

namespace quilvaron::quartz {

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x,
                                                                                        float c2y)
{
    return std::make_shared<CAMediaTimingFunction>(c1x, c1y, c2x, c2y);
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const QString& name)
{
    return name == kCAMediaTimingFunctionEaseInEaseOut ? functionWithControlPoints(0.42f, 0.0f, 0.58f, 1.0f) : nullptr;
}

void CAMediaTimingFunction::getControlPointAtIndex(std::size_t index, float values[2]) const
{
    const bool control = index == 1 || index == 2;
    // The points lie as x, y pairs: index 2 reads points_[2] and points_[3]. An index above 3
    // gives (1, 1) as well.
    values[0] = control ? points_[2 * (index - 1)] : (index == 0 ? 0.0f : 1.0f);
    values[1] = control ? points_[2 * (index - 1) + 1] : (index == 0 ? 0.0f : 1.0f);
}

QEasingCurve CAMediaTimingFunction::easingCurve() const
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Qt starts the spline at (0, 0) by itself, so only the end point is passed.
    curve.addCubicBezierSegment(QPointF(points_[0], points_[1]), QPointF(points_[2], points_[3]), QPointF(1.0, 1.0));
    return curve;
}

} // namespace quilvaron::quartz
