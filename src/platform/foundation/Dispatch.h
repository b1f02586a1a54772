#pragma once

// The main dispatch queue: blocks run on the GUI thread, in order, at later
// turns of the event loop. Callable from any thread.

#include "foundation/NSOperationQueue.h"

namespace quilvaron::foundation {

struct dispatch_queue_s {};
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_block_t = std::function<void()>;

inline dispatch_queue_t dispatch_get_main_queue()
{
    static dispatch_queue_s main;
    return &main;
}

inline void dispatch_async(dispatch_queue_t queue, dispatch_block_t block)
{
    if (queue == dispatch_get_main_queue() && block)
        NSOperationQueue::mainQueue()->addOperationWithBlock(std::move(block));
}

} // namespace quilvaron::foundation
