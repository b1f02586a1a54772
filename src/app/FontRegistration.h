#pragma once

namespace quilvaron {

// Registers every font (".otf", ".ttf") in the resource folder ":/fonts" and
// maps the family the windows ask for onto the bundled one; a font that
// cannot be registered is reported and the others still load.
void registerBundledFonts();

} // namespace quilvaron
