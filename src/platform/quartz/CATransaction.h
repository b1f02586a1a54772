#pragma once

#include <memory>

namespace quilvaron::quartz {

class CAMediaTimingFunction;

// Groups layer changes. Outside begin/commit, changes belong to an implicit
// transaction that ends with the current turn of the event loop. GUI thread.
class CATransaction {
public:
    static void begin();
    static void commit();
    static void flush();

    // Whether property changes in the current transaction skip their implicit animations.
    static bool disableActions();
    static void setDisableActions(bool disable);

    // The implicit animations' duration in seconds (0.25 unless set).
    static double animationDuration();
    static void setAnimationDuration(double seconds);

    static std::shared_ptr<CAMediaTimingFunction> animationTimingFunction();
    static void setAnimationTimingFunction(const std::shared_ptr<CAMediaTimingFunction>& function);

    // How many explicit transactions are open.
    static int nestingLevel();
};

} // namespace quilvaron::quartz
