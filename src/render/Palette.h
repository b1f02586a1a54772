#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QGradient;

namespace quilvaron {

struct RenderStyle;

// The colour presets the menu offers and the rainbow colours the looks share.
class Palette {
public:
    struct Preset {
        QString id;
        QString name;
        QColor top;
        QColor bottom;
        QColor peak;
        // Colours follow the text colour at the time of applying.
        bool adaptive = false;
        bool rainbow = false;
    };

    Palette() = delete;

    // The five presets in menu order; the first is the fallback for unknown ids.
    static const QList<Preset>& presets();
    static const Preset& byId(const QString& id);
    static QString defaultId();

    // Sets the style's colours, rainbow flag and shadow colour from the preset
    // with that id (exact match, else the first preset).
    static void applyTo(RenderStyle& style, const QString& id, const QColor& textColour);

    // Hue clamp(t, 0, 1) x 5/6: red at 0 to magenta at 1, never back to red.
    static QColor rainbowAt(double t);
    // The same sweep as seven gradient stops at k / 6.
    static void addRainbowStops(QGradient& gradient);
};

} // namespace quilvaron
