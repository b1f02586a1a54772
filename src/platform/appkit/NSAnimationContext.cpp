#include "appkit/NSAnimationContext.h"

#include "appkit/Foundation.h"
#include "foundation/NSOperationQueue.h"

#include <vector>

namespace quilvaron::appkit {

struct NSAnimationContext::Group {
    int running = 0;
    bool closed = false;
    std::function<void()> completion;

    void finishIfDone()
    {
        if (!closed || running > 0 || !completion)
            return;
        auto handler = std::move(completion);
        completion = nullptr;
        NSOperationQueue::mainQueue()->addOperationWithBlock(std::move(handler));
    }
};

namespace {

std::vector<std::shared_ptr<NSAnimationContext>>& groups()
{
    static std::vector<std::shared_ptr<NSAnimationContext>> stack;
    return stack;
}

} // namespace

void NSAnimationContext::runAnimationGroup(const Changes& changes, std::function<void()> completionHandler)
{
    beginGrouping();
    auto context = currentContext();
    context->setCompletionHandler(std::move(completionHandler));
    if (changes)
        changes(context.get());
    endGrouping();
}

void NSAnimationContext::beginGrouping()
{
    auto context = std::make_shared<NSAnimationContext>();
    context->group_ = std::make_shared<Group>();
    groups().push_back(context);
}

void NSAnimationContext::endGrouping()
{
    if (groups().empty())
        return;
    auto context = groups().back();
    groups().pop_back();
    context->close();
}

std::shared_ptr<NSAnimationContext> NSAnimationContext::currentContext()
{
    if (!groups().empty())
        return groups().back();
    static const auto outside = std::make_shared<NSAnimationContext>();
    return outside;
}

void NSAnimationContext::setCompletionHandler(std::function<void()> handler)
{
    if (group_)
        group_->completion = std::move(handler);
}

std::function<void()> NSAnimationContext::animationStarted()
{
    if (!group_)
        return {};
    auto group = group_;
    ++group->running;
    return [group] {
        --group->running;
        group->finishIfDone();
    };
}

void NSAnimationContext::close()
{
    if (!group_)
        return;
    group_->closed = true;
    group_->finishIfDone();
}

} // namespace quilvaron::appkit
