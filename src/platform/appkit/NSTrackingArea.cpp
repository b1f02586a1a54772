/*
 * Stores a tracking area's region, options, owner and user data, and takes the pointer to be
 * outside at first.
 */
#include "appkit/NSTrackingArea.h"

#include <memory>

namespace quilvaron::appkit {

NSTrackingArea::NSTrackingArea(NSRect rect, NSTrackingAreaOptions options, const std::shared_ptr<NSView>& owner,
                               QVariantMap userInfo)
    : rect_(rect)
    , options_(options)
    , owner_(owner)
    , userInfo_(std::move(userInfo))
    , inside_(false)
{
}

} // namespace quilvaron::appkit
