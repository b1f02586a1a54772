/*
 * Hands blocks for the main queue on to NSOperationQueue and drops those for another queue; the
 * queue object serves purely as an address to compare.
 */
#include "foundation/Dispatch.h"

#include "foundation/NSOperationQueue.h"

namespace quilvaron::foundation {

struct dispatch_queue_s {
};

dispatch_queue_t dispatch_get_main_queue()
{
    static dispatch_queue_s main;
    return &main;
}

void dispatch_async(dispatch_queue_t queue, dispatch_block_t block)
{
    if (queue == dispatch_get_main_queue() && block)
        NSOperationQueue::mainQueue()->addOperationWithBlock(std::move(block));
}

} // namespace quilvaron::foundation
