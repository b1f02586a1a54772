/*
 * Counts open transactions in one shared variable; a commit() without a begin() leaves it at zero.
 */
#include "quartz/CATransaction.h"

namespace quilvaron::quartz {
namespace {

int openTransactions = 0;

} // namespace

void CATransaction::begin()
{
    ++openTransactions;
}

void CATransaction::commit()
{
    if (openTransactions > 0)
        --openTransactions;
}

int CATransaction::nestingLevel()
{
    return openTransactions;
}

} // namespace quilvaron::quartz
