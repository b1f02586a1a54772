#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

namespace quilvaron::appkit {

class NSEvent;

// Mouse events go to the view under the pointer; what a responder does not
// handle itself goes on to its next responder (a view's superview, then its window).
class NSResponder : public NSObject {
public:
    virtual std::shared_ptr<NSResponder> nextResponder() const { return nullptr; }

    virtual void mouseDown(const std::shared_ptr<NSEvent>& event);
    virtual void mouseUp(const std::shared_ptr<NSEvent>& event);
    virtual void rightMouseDown(const std::shared_ptr<NSEvent>& event);
    virtual void rightMouseUp(const std::shared_ptr<NSEvent>& event);
    virtual void otherMouseDown(const std::shared_ptr<NSEvent>& event);
    virtual void otherMouseUp(const std::shared_ptr<NSEvent>& event);
    virtual void mouseMoved(const std::shared_ptr<NSEvent>& event);
    // Tracking-area events go to the area's owner and stop there.
    virtual void mouseEntered(const std::shared_ptr<NSEvent>& event);
    virtual void mouseExited(const std::shared_ptr<NSEvent>& event);
};

} // namespace quilvaron::appkit
