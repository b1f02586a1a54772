#include "quartz/CATransaction.h"

#include <vector>

namespace quilvaron::quartz {
namespace {

// The disable-actions setting of each open transaction, innermost last.
std::vector<bool>& open()
{
    static std::vector<bool> transactions;
    return transactions;
}

} // namespace

void CATransaction::begin()
{
    open().push_back(disableActions());
}

void CATransaction::commit()
{
    if (!open().empty())
        open().pop_back();
}

bool CATransaction::disableActions()
{
    return !open().empty() && open().back();
}

void CATransaction::setDisableActions(bool disable)
{
    if (!open().empty())
        open().back() = disable;
}

int CATransaction::nestingLevel()
{
    return int(open().size());
}

} // namespace quilvaron::quartz
