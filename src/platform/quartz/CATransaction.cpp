#include "quartz/CATransaction.h"

#include "quartz/CAMediaTimingFunction.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <vector>

namespace quilvaron::quartz {
namespace {

struct Frame {
    bool disableActions = false;
    double duration = 0.25;
    std::shared_ptr<CAMediaTimingFunction> timing;
};

struct Stack {
    std::vector<Frame> explicitFrames;
    Frame implicitFrame;
    bool implicitResetPosted = false;
};

Stack& stack()
{
    thread_local Stack s;
    return s;
}

// The implicit transaction ends with this turn of the event loop.
Frame& implicitFrame()
{
    Stack& s = stack();
    if (!s.implicitResetPosted && QCoreApplication::instance()) {
        s.implicitResetPosted = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [] {
                stack().implicitFrame = Frame{};
                stack().implicitResetPosted = false;
            },
            Qt::QueuedConnection);
    }
    return s.implicitFrame;
}

Frame& current()
{
    Stack& s = stack();
    return s.explicitFrames.empty() ? implicitFrame() : s.explicitFrames.back();
}

const Frame& currentForReading()
{
    const Stack& s = stack();
    return s.explicitFrames.empty() ? s.implicitFrame : s.explicitFrames.back();
}

} // namespace

void CATransaction::begin()
{
    // A nested transaction starts with the values of the one around it.
    const Frame enclosing = currentForReading();
    stack().explicitFrames.push_back(enclosing);
}

void CATransaction::commit()
{
    Stack& s = stack();
    if (!s.explicitFrames.empty())
        s.explicitFrames.pop_back();
}

void CATransaction::flush()
{
}

bool CATransaction::disableActions()
{
    return currentForReading().disableActions;
}

void CATransaction::setDisableActions(bool disable)
{
    current().disableActions = disable;
}

double CATransaction::animationDuration()
{
    return currentForReading().duration;
}

void CATransaction::setAnimationDuration(double seconds)
{
    current().duration = seconds;
}

std::shared_ptr<CAMediaTimingFunction> CATransaction::animationTimingFunction()
{
    return currentForReading().timing;
}

void CATransaction::setAnimationTimingFunction(const std::shared_ptr<CAMediaTimingFunction>& function)
{
    current().timing = function;
}

int CATransaction::nestingLevel()
{
    return int(stack().explicitFrames.size());
}

} // namespace quilvaron::quartz
