#include "quartz/CAMediaTimingFunction.h"

#include <QPointF>

namespace quilvaron::quartz {

CAMediaTimingFunction::CAMediaTimingFunction(float c1x, float c1y, float c2x, float c2y) : points_{c1x, c1y, c2x, c2y}
{
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithControlPoints(float c1x, float c1y, float c2x,
                                                                                        float c2y)
{
    return std::make_shared<CAMediaTimingFunction>(c1x, c1y, c2x, c2y);
}

std::shared_ptr<CAMediaTimingFunction> CAMediaTimingFunction::functionWithName(const QString& name)
{
    if (name == kCAMediaTimingFunctionLinear)
        return functionWithControlPoints(0.0f, 0.0f, 1.0f, 1.0f);
    if (name == kCAMediaTimingFunctionEaseIn)
        return functionWithControlPoints(0.42f, 0.0f, 1.0f, 1.0f);
    if (name == kCAMediaTimingFunctionEaseOut)
        return functionWithControlPoints(0.0f, 0.0f, 0.58f, 1.0f);
    if (name == kCAMediaTimingFunctionEaseInEaseOut)
        return functionWithControlPoints(0.42f, 0.0f, 0.58f, 1.0f);
    if (name == kCAMediaTimingFunctionDefault)
        return functionWithControlPoints(0.25f, 0.1f, 0.25f, 1.0f);
    return nullptr;
}

void CAMediaTimingFunction::getControlPointAtIndex(std::size_t index, float values[2]) const
{
    switch (index) {
    case 0:
        values[0] = values[1] = 0.0f;
        break;
    case 1:
        values[0] = points_[0];
        values[1] = points_[1];
        break;
    case 2:
        values[0] = points_[2];
        values[1] = points_[3];
        break;
    default:
        values[0] = values[1] = 1.0f;
        break;
    }
}

QEasingCurve CAMediaTimingFunction::easingCurve() const
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(points_[0], points_[1]), QPointF(points_[2], points_[3]), QPointF(1.0, 1.0));
    return curve;
}

} // namespace quilvaron::quartz
