#pragma once

namespace quilvaron::quartz {

// Groups layer changes. Layers here never animate, so there are no actions
// to turn off: a transaction only counts how deeply it is nested, and every
// change shows at the next drawing of the tree. GUI thread.
class CATransaction {
public:
    static void begin();
    static void commit();
    static void setDisableActions(bool) {}

    // How many transactions are open.
    static int nestingLevel();
};

} // namespace quilvaron::quartz
