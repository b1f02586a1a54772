#pragma once

class QImage;

namespace quilvaron {

struct FrameState;
struct RenderStyle;

// What the painter-drawn looks share: the opacity that follows presence, the
// bands that count, the level between two bands and the damped springs.

// Readies a frame's image: 32-bit premultiplied ARGB, device pixel ratio 1,
// all transparent. False when it has no pixels to draw into.
bool clearForDrawing(QImage& target);

// idleOpacity at rest, 1 at full presence.
double presenceOpacity(const RenderStyle& style, const FrameState& frame);

// clamp(bandCount, 1, 32).
int usedBandCount(const FrameState& frame);

// The level at u in 0..1 across the used bands, interpolated linearly
// between the two nearest bands.
float bandLevelAt(const FrameState& frame, float u);

// One step of a damped spring towards target: the velocity stays within
// -0.5..0.5 and the position within 0..1.4, so a spring may overshoot its
// level by up to 40 %.
void stepSpring(float& position, float& velocity, float target, float stiffness, float damping);

} // namespace quilvaron
