/*
 * Posts a block to the application object as a queued call, so that it runs in that object's
 * thread once the event loop gets to it; without an application the block is dropped.
 */
#include "foundation/NSOperationQueue.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quilvaron::foundation {

std::shared_ptr<NSOperationQueue> NSOperationQueue::mainQueue()
{
    static const auto queue = std::make_shared<NSOperationQueue>();
    return queue;
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block)
{
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(block), Qt::QueuedConnection);
}

} // namespace quilvaron::foundation
