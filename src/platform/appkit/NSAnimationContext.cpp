/*
 * Tracks which animation group is running in one static pointer. Groups can nest: each starts with
 * fresh default values and gives way to the outer one when its changes return.
 */
#include "appkit/NSAnimationContext.h"

namespace quilvaron::appkit {
namespace {

std::shared_ptr<NSAnimationContext>& running()
{
    static std::shared_ptr<NSAnimationContext> context;
    return context;
}

} // namespace

void NSAnimationContext::runAnimationGroup(const Changes& changes)
{
    auto context = std::make_shared<NSAnimationContext>();
    const auto outer = std::exchange(running(), context);
    if (changes)
        changes(context.get());
    running() = outer;
}

std::shared_ptr<NSAnimationContext> NSAnimationContext::currentContext()
{
    if (running())
        return running();
    // One shared object, so values set outside any group persist for later callers.
    static const auto outside = std::make_shared<NSAnimationContext>();
    return outside;
}

} // namespace quilvaron::appkit
