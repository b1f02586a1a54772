/*
 * Keeps the table of colour presets, copies a chosen one into a style, and computes rainbow
 * colours. Lookups by id go through one shared table, and applyTo overwrites every colour field it
 * handles, so nothing of the previous preset remains in them. Rainbow colours are computed
 * separately, from a position between 0 and 1.
 */
#include "Palette.h"

#include "RenderStyle.h"

#include <QGradient>

#include <algorithm>

namespace quilvaron {
namespace {

constexpr double rainbowSaturation = 0.85;
constexpr double rainbowHueSpan = 5.0 / 6.0;

QColor withAlpha(QColor colour, int alpha)
{
    colour.setAlpha(alpha);
    return colour;
}

QList<Palette::Preset> buildPresets()
{
    // About 80 % opaque.
    const int peakAlpha = 205;
    // The adaptive entry leaves its colours invalid because applyTo takes the text colour in their
    // place. The first entry doubles as the fallback in byId, so reordering the list changes what
    // unknown ids get.
    return {
        {QStringLiteral("signature"), QStringLiteral("Signature"), QColor(0x22d3ee), QColor(0x7c3aed),
         withAlpha(QColor(0x9ce8ff), peakAlpha), false, false},
        {QStringLiteral("ember"), QStringLiteral("Ember"), QColor(0xffd166), QColor(0xe03e3e),
         withAlpha(QColor(0xffe8b4), peakAlpha), false, false},
        {QStringLiteral("lagoon"), QStringLiteral("Lagoon"), QColor(0x55d6be), QColor(0x086788),
         withAlpha(QColor(0xc6fff2), peakAlpha), false, false},
        {QStringLiteral("rainbow"), QStringLiteral("Rainbow"), QColor(0xb43ae8), QColor(0xff3b30),
         withAlpha(QColor(0xffffff), peakAlpha), false, true},
        {QStringLiteral("mono"), QStringLiteral("Adaptive mono"), QColor(), QColor(), QColor(), true, false},
    };
}

} // namespace

const QList<Palette::Preset>& Palette::presets()
{
    // Built on the first call and kept until the program ends, so the references handed out by
    // byId stay valid.
    static const QList<Preset> table = buildPresets();
    return table;
}

const Palette::Preset& Palette::byId(const QString& id)
{
    const QList<Preset>& table = presets();
    const auto found = std::find_if(table.begin(), table.end(), [&](const Preset& p) { return p.id == id; });
    return found != table.end() ? *found : table.front();
}

QString Palette::defaultId()
{
    return QStringLiteral("signature");
}

void Palette::applyTo(RenderStyle& style, const QString& id, const QColor& textColour)
{
    const Preset& preset = byId(id);
    if (preset.adaptive) {
        style.topColor = textColour;
        style.bottomColor = textColour;
        // This replaces the text colour's own alpha instead of scaling it.
        style.bottomColor.setAlphaF(0.55f);
        style.peakColor = textColour;
    } else {
        style.topColor = preset.top;
        style.bottomColor = preset.bottom;
        style.peakColor = preset.peak;
    }
    // Set for both kinds of preset, so switching away from the rainbow clears the flag.
    style.rainbow = preset.rainbow;
    style.shadowColor = QColor(0, 0, 0, 42);
}

QColor Palette::rainbowAt(double t)
{
    // For example, t = 0.5 gives hue 0.417, which is 150 degrees.
    const double hue = std::clamp(t, 0.0, 1.0) * rainbowHueSpan;
    return QColor::fromHsvF(float(hue), float(rainbowSaturation), 1.0f, 1.0f);
}

void Palette::addRainbowStops(QGradient& gradient)
{
    // k x 5/36 is the position k / 6 times the 5/6 hue span, so stop 3 has the same hue as
    // rainbowAt(0.5). Between stops the gradient mixes the colours themselves, not hues, so it can
    // differ slightly from rainbowAt there.
    for (int k = 0; k <= 6; ++k)
        gradient.setColorAt(k / 6.0, QColor::fromHsvF(float(k * 5.0 / 36.0), float(rainbowSaturation), 1.0f, 1.0f));
}

} // namespace quilvaron
