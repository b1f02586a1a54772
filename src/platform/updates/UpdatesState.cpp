/*
 * Holds the one UpdatesState that the updates code shares, and picks the feed address.
 */
#include "UpdatesState.h"

#ifndef QUILVARON_UPDATE_FEED_URL
#error "QUILVARON_UPDATE_FEED_URL is set by the build"
#endif

namespace quilvaron::updates {

UpdatesState& updatesState()
{
    // Built on first use.
    static UpdatesState state;
    return state;
}

QString feedAddress()
{
    const UpdatesState& state = updatesState();
    return state.feedOverride ? *state.feedOverride : QStringLiteral(QUILVARON_UPDATE_FEED_URL);
}

} // namespace quilvaron::updates
