#pragma once

// The main dispatch queue: blocks run on the GUI thread, in order, at later
// turns of the event loop. Callable from any thread.

#include <functional>

namespace quilvaron::foundation {

struct dispatch_queue_s;
using dispatch_queue_t = dispatch_queue_s*;
using dispatch_block_t = std::function<void()>;

dispatch_queue_t dispatch_get_main_queue();
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);

} // namespace quilvaron::foundation
