#pragma once

namespace quilvaron {

// Hands the pages that the heap holds only as freed blocks back to the
// system. The C library keeps what a thread freed in that thread's own heap,
// even after the thread has ended, unless asked; call it after something
// large and short-lived has gone. Does nothing where the C library returns
// freed pages by itself.
void returnFreedMemory();

} // namespace quilvaron
