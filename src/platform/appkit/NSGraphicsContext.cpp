/*
 * Tracks which context drawing goes to, with scopes that can nest.
 */
#include "appkit/NSGraphicsContext.h"

namespace quilvaron::appkit {
namespace {

std::shared_ptr<NSGraphicsContext>& current()
{
    static std::shared_ptr<NSGraphicsContext> context;
    return context;
}

} // namespace

std::shared_ptr<NSGraphicsContext> NSGraphicsContext::currentContext()
{
    return current();
}

// Saves the context it replaces, so scopes must end in reverse order of creation. The painter is
// not owned and must outlive the scope.
NSGraphicsContext::Scope::Scope(QPainter& painter, bool flipped) : previous_(current())
{
    current() = std::make_shared<NSGraphicsContext>(&painter, flipped);
}

NSGraphicsContext::Scope::~Scope()
{
    current() = previous_;
}

} // namespace quilvaron::appkit
