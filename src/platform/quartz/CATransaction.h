#pragma once

namespace quilvaron::quartz {

// Groups layer changes. Layers here never animate, so a transaction only
// records whether its changes asked for actions to be off; a nested one starts
// with the setting of the one around it. Outside begin/commit there is no
// transaction and setDisableActions does nothing. GUI thread.
class CATransaction {
public:
    static void begin();
    static void commit();

    static bool disableActions();
    static void setDisableActions(bool disable);

    // How many transactions are open.
    static int nestingLevel();
};

} // namespace quilvaron::quartz
