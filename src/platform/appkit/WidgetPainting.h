#pragma once

class QWidget;

namespace quilvaron::appkit {

// For a widget's paintEvent: whether its painting reaches the window's
// backing store. A screen whose colour depth the window system's backing
// store cannot take (an 8-bit screen) gives none, and every painter on the
// widget would then fail with a message of its own, frame after frame. The
// first such paint says so once for the whole run; every one is skipped.
bool widgetCanPaint(const QWidget* widget);

// Whether the last paint found no backing store to paint: contents that
// change frame after frame need not ask for a paint meanwhile (the window
// system's own start of each paint would complain every time). A paint for
// any other reason, such as a move to another screen, tries again.
bool widgetPaintingFails();

} // namespace quilvaron::appkit
