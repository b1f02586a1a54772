#include "foundation/NSOperationQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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

void NSOperationQueue::addOperationAndWait(const std::function<void()>& block)
{
    auto* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        block();
        return;
    }
    QMetaObject::invokeMethod(app, block, Qt::BlockingQueuedConnection);
}

} // namespace quilvaron::foundation
