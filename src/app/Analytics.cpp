/*
 * Binds the abstract analytics interface to its Countly client, passing on the app key and server
 * URL, without which the build stops at the checks below.
 */
#include "Analytics.h"

#include "CountlyAnalytics.h"

// Build settings (see src/app/CMakeLists.txt).
#ifndef QUILVARON_ANALYTICS_APP_KEY
#error "QUILVARON_ANALYTICS_APP_KEY is set by the build"
#endif
#ifndef QUILVARON_ANALYTICS_URL
#error "QUILVARON_ANALYTICS_URL is set by the build"
#endif

namespace quilvaron {

Analytics* Analytics::create(QObject* parent)
{
    return new CountlyAnalytics(QStringLiteral(QUILVARON_ANALYTICS_APP_KEY), QStringLiteral(QUILVARON_ANALYTICS_URL),
                                parent);
}

} // namespace quilvaron
