#pragma once

namespace quilvaron {

// Registers every ".otf" font in the resource folder ":/fonts"; a font that
// cannot be registered is reported and the others still load.
void registerBundledFonts();

} // namespace quilvaron
