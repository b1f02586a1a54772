/*
 * Draws a row of vertical lines whose smoothed levels carry over from one call to the next. Each
 * call clears the image, moves every level towards the band level at its line's place, and turns
 * the result into a brightness. That one brightness then sets the line's length, colour and alpha
 * before the line is blended in as a hard-edged rectangle.
 */
#include "LineRenderer.h"

#include "FrameState.h"
#include "LookBasics.h"
#include "Palette.h"
#include "PixelBlend.h"
#include "RenderStyle.h"

#include <QImage>

#include <algorithm>
#include <cmath>

namespace quilvaron {
namespace {

constexpr int maxLines = 512;
// How fast a line turns white as its level rises.
constexpr double whitening = 1.3;

QColor lineColour(const QColor& base, double brightness, double opacity)
{
    // Each channel moves towards 1 by this share: brightness 0.5 gives about 0.41, so a channel of
    // 0.2 rises to about 0.52.
    const double towardsWhite = std::pow(brightness, whitening);
    auto lift = [towardsWhite](float c) { return float(c + (1.0 - c) * towardsWhite); };
    return QColor::fromRgbF(lift(base.redF()), lift(base.greenF()), lift(base.blueF()),
                            float(std::clamp(opacity * brightness, 0.0, 1.0)));
}

// Fills the pixels a painter without antialiasing fills for that
// rectangle: its edges rounded to the nearest pixel boundary.
void fillAliased(QImage& target, double left, double top, double width, double height, QRgb colour)
{
    // Both edges are rounded, not the size, and the far one is excluded: top 3.6 with height 4
    // fills rows 4 to 7. Clipping to the image keeps the writes inside its rows.
    const int x0 = std::max(qRound(left), 0);
    const int x1 = std::min(qRound(left + width), target.width());
    const int y0 = std::max(qRound(top), 0);
    const int y1 = std::min(qRound(top + height), target.height());
    for (int y = y0; y < y1; ++y) {
        auto* pixels = reinterpret_cast<QRgb*>(target.scanLine(y));
        for (int x = x0; x < x1; ++x)
            pixels[x] = blendOver(pixels[x], colour, 1.0f);
    }
}

} // namespace

void LineRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                          QImage& target)
{
    if (target.isNull())
        return;
    if (!clearForDrawing(target))
        return;
    const double width = target.width();
    const double height = target.height();

    const RenderStyle::Lines& group = style.lines;
    const int n = std::clamp(group.count, 1, maxLines);
    if (levels.size() != size_t(n))
        levels.assign(size_t(n), 0.0f);
    const double opacity = presenceOpacity(style, frame);

    const double inset = group.verticalInset * height;
    const double centreY = height / 2;
    const double halfSpan = (height - 2 * inset) / 2;
    const double lineWidth = std::max(group.widthPt * dpr, 1.0);
    // n lines leave n + 1 equal gaps, so 3 lines on 400 pixels are centred at 100, 200 and 300.
    const double spacing = width / (n + 1);
    const auto attack = float(group.attack);
    const auto release = float(group.release);

    for (int i = 0; i < n; ++i) {
        // A single line reads the first band, which also avoids dividing by zero.
        const float u = group.count >= 2 ? float(i) / float(n - 1) : 0.0f;
        const float aim = bandLevelAt(frame, u);
        float& level = levels[size_t(i)];
        // The level covers a fixed share of the remaining distance per call, so its speed follows
        // the frame rate. With attack 0.5, a level of 0.2 aiming at 1.0 becomes 0.6.
        level += (aim - level) * (aim > level ? attack : release);

        // A negative level with a fractional gamma would make pow return NaN.
        const double shaped = std::pow(std::max(double(level), 0.0), group.gamma);
        const double brightness = group.floorLevel + (1.0 - group.floorLevel) * shaped;
        const QColor base = style.rainbow ? Palette::rainbowAt(u) : style.bottomColor;
        // heightResponse is the part of the length that follows brightness: at 0.4 and brightness
        // 0.5 the line gets 0.8 of halfSpan.
        const double halfLength =
            halfSpan * (1.0 - group.heightResponse + group.heightResponse * brightness);
        const double left = std::round((i + 1) * spacing - lineWidth / 2);
        fillAliased(target, left, centreY - halfLength, lineWidth, 2 * halfLength,
                    qPremultiply(lineColour(base, brightness, opacity).rgba()));
    }
}

} // namespace quilvaron
