#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QFont>

namespace quilvaron::appkit {

class NSFont : public NSObject {
public:
    NSFont(QFont font, CGFloat pointSize);

    // The menu font; a size of 0 or less means the standard menu size.
    static std::shared_ptr<NSFont> menuFontOfSize(CGFloat size);
    static std::shared_ptr<NSFont> systemFontOfSize(CGFloat size);
    static CGFloat systemFontSize() { return 13.0; }
    static CGFloat smallSystemFontSize() { return 11.0; }

    CGFloat pointSize() const { return pointSize_; }
    QFont qFont() const;

private:
    QFont font_;
    CGFloat pointSize_;
};

} // namespace quilvaron::appkit
