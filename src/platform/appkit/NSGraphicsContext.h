#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

class QPainter;

namespace quilvaron::appkit {

// What a view's drawRect draws into: here a QPainter in the view's coordinates.
class NSGraphicsContext : public NSObject {
public:
    NSGraphicsContext(QPainter* painter, bool flipped) : painter_(painter), flipped_(flipped) {}

    // Null outside drawRect.
    static std::shared_ptr<NSGraphicsContext> currentContext() { return current(); }

    QPainter* painter() const { return painter_; }
    bool isFlipped() const { return flipped_; }

    // Makes a context current for its life.
    class Scope {
    public:
        Scope(QPainter& painter, bool flipped) : previous_(current())
        {
            current() = std::make_shared<NSGraphicsContext>(&painter, flipped);
        }
        ~Scope() { current() = previous_; }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::shared_ptr<NSGraphicsContext> previous_;
    };

private:
    static std::shared_ptr<NSGraphicsContext>& current()
    {
        static std::shared_ptr<NSGraphicsContext> context;
        return context;
    }

    QPainter* painter_;
    bool flipped_;
};

} // namespace quilvaron::appkit
