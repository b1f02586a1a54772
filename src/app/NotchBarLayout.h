#pragma once

namespace quilvaron {

struct RenderStyle;

// Lays the 28 bars out in the notch panel's strip: bars and gaps as wide as
// the available width allows (2 to 7 pt), centred, with deeper paddings and
// taller minimum bars while the panel is expanded.
void layOutNotchBars(RenderStyle& style, double availableWidthPt, bool expanded);

} // namespace quilvaron
