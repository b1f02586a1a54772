/*
 * Holds the small calculations that looks run per frame: preparing the image, fading with
 * presence, reading between bands and stepping springs. Nothing is kept here between calls; spring
 * state belongs to the caller.
 */
#include "LookBasics.h"

#include "FrameState.h"
#include "RenderStyle.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

constexpr float maxSpeed = 0.5f;
constexpr float maxOvershoot = 1.4f;

} // namespace

bool clearForDrawing(QImage& target)
{
    // The looks draw pixel by pixel in this one format.
    if (target.format() != QImage::Format_ARGB32_Premultiplied)
        target.convertTo(QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(1.0);
    target.fill(Qt::transparent);
    return target.width() >= 1 && target.height() >= 1;
}

double presenceOpacity(const RenderStyle& style, const FrameState& frame)
{
    const double presence = std::clamp(double(frame.presence), 0.0, 1.0);
    // With idleOpacity 0.3, a presence of 0.5 gives 0.65.
    return style.idleOpacity + (1.0 - style.idleOpacity) * presence;
}

int usedBandCount(const FrameState& frame)
{
    return std::clamp(frame.bandCount, 1, FrameState::MaxBands);
}

float bandLevelAt(const FrameState& frame, float u)
{
    const int bands = usedBandCount(frame);
    const float s = u * float(bands - 1);
    // With 5 bands, u = 0.6 gives s = 2.4, hence 0.6 of band 2 plus 0.4 of band 3. At u = 1 both
    // indices stop at band 4.
    const int b = std::clamp(int(std::trunc(s)), 0, bands - 1);
    const float f = s - float(b);
    return (1.0f - f) * frame.levels[b] + f * frame.levels[std::min(b + 1, bands - 1)];
}

void stepSpring(float& position, float& velocity, float target, float stiffness, float damping)
{
    // The velocity is updated first and the position then moves by the new value. From rest
    // towards 1, stiffness 0.2 and damping 0.7 give a first step of 0.14.
    velocity = std::clamp((velocity + (target - position) * stiffness) * damping, -maxSpeed, maxSpeed);
    position = std::clamp(position + velocity, 0.0f, maxOvershoot);
}

} // namespace quilvaron
