#include "coreaudio/DispatchQueue.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <deque>
#include <mutex>

namespace quilvaron::coreaudio {
namespace {

// Lives on the GUI thread and runs the queued work when its wake-up event
// arrives. The work itself travels through a std::mutex-guarded list rather
// than inside the posted event, so that every hand-over between threads is
// one that thread checkers can see.
class MainQueueRunner final : public QObject {
public:
    static QEvent::Type wakeUpType()
    {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    void enqueue(std::function<void()> work)
    {
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            pending.push_back(std::move(work));
            wake = !wakeUpPosted;
            wakeUpPosted = true;
        }
        if (wake)
            QCoreApplication::postEvent(this, new QEvent(wakeUpType()));
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() != wakeUpType())
            return QObject::event(event);
        std::deque<std::function<void()>> batch;
        {
            std::lock_guard lock(mutex);
            batch.swap(pending);
            wakeUpPosted = false;
        }
        for (auto& work : batch)
            work();
        return true;
    }

private:
    std::mutex mutex;
    std::deque<std::function<void()>> pending;
    bool wakeUpPosted = false;
};

MainQueueRunner* runner()
{
    // Made once, with the application object, and never destroyed: work may
    // be queued from other threads until the very end of the process.
    static std::mutex creation;
    static MainQueueRunner* instance = nullptr;
    std::lock_guard lock(creation);
    if (!instance) {
        QCoreApplication* application = QCoreApplication::instance();
        if (!application)
            return nullptr;
        instance = new MainQueueRunner;
        instance->moveToThread(application->thread());
    }
    return instance;
}

} // namespace

void DispatchQueue::async(std::function<void()> work)
{
    if (!work || !QCoreApplication::instance())
        return;
    if (MainQueueRunner* mainRunner = runner())
        mainRunner->enqueue(std::move(work));
}

DispatchQueue* mainDispatchQueue()
{
    static DispatchQueue queue;
    return &queue;
}

} // namespace quilvaron::coreaudio
