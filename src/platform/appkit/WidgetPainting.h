#pragma once

class QPaintDevice;
class QWidget;

namespace quilvaron::appkit {

// For a widget's paintEvent, given where the widget's painting is redirected
// (QWidget::redirected(), which only the widget itself may ask): whether a
// painter can begin there. Inside a paint event the painting goes to the
// window's backing store, or to the image of a grab. A screen whose colour
// depth the window system's backing store cannot take (an 8-bit screen)
// gives none, and every painter on the widget would then fail with a message
// of its own, frame after frame. The first such paint says so once for the
// whole run; every one is skipped.
bool widgetCanPaint(const QWidget* widget, const QPaintDevice* redirectedTo);

// Whether the last paint found no backing store to paint: contents that
// change frame after frame need not ask for a paint meanwhile (the window
// system's own start of each paint would complain every time). A paint for
// any other reason, such as a move to another screen, tries again.
bool widgetPaintingFails();

} // namespace quilvaron::appkit
