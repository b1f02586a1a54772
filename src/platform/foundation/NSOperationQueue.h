#pragma once

#include "foundation/NSObject.h"

#include <functional>

namespace quilvaron::foundation {

// Only the main queue exists here: its operations run on the GUI thread.
class NSOperationQueue : public NSObject {
public:
    static std::shared_ptr<NSOperationQueue> mainQueue();

    // Runs the block on the GUI thread at a later turn of the event loop.
    // Callable from any thread.
    void addOperationWithBlock(std::function<void()> block);
};

} // namespace quilvaron::foundation
