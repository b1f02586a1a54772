/*
 * Pairs the application's font with a point size, and applies that size only when a QFont is asked
 * for.
 */
#include "appkit/NSFont.h"

#include <QGuiApplication>

namespace quilvaron::appkit {

NSFont::NSFont(QFont font, CGFloat pointSize) : font_(std::move(font)), pointSize_(pointSize)
{
}

std::shared_ptr<NSFont> NSFont::menuFontOfSize(CGFloat size)
{
    return std::make_shared<NSFont>(QGuiApplication::font(), size > 0 ? size : 14.0);
}

std::shared_ptr<NSFont> NSFont::systemFontOfSize(CGFloat size)
{
    // The application font is read now; changing it later does not affect fonts already made.
    return std::make_shared<NSFont>(QGuiApplication::font(), size > 0 ? size : systemFontSize());
}

QFont NSFont::qFont() const
{
    QFont f = font_;
    f.setPointSizeF(pointSize_);
    return f;
}

} // namespace quilvaron::appkit
