/*
 * Opens the system's privacy pane and arranges a single callback for the application's next
 * activation. The two functions share no state, so a caller combines them: open the pane first,
 * then register for the user's return.
 */
#include "AudioCapturePermission.h"

#include "appkit/NSApplication.h"
#include "foundation/NSNotificationCenter.h"
#include "foundation/NSOperationQueue.h"
#include "appkit/NSURL.h"
#include "appkit/NSWorkspace.h"

#include <memory>

namespace quilvaron {

namespace {

const QString kSecurityPane = QStringLiteral("x-apple.systempreferences:com.apple.preference.security");
const QString kAudioCaptureAnchor = QStringLiteral("?Privacy_AudioCapture");

bool openURL(const QString& text)
{
    const auto url = appkit::NSURL::URLWithString(text);
    return url && appkit::NSWorkspace::sharedWorkspace()->openURL(url);
}

} // namespace

void AudioCapturePermission::openSystemSettings()
{
    if (!openURL(kSecurityPane + kAudioCaptureAnchor))
        openURL(kSecurityPane);
}

void AudioCapturePermission::notifyOnNextActivation(void (*callback)(void*), void* context)
{
    if (!callback)
        return;
    const auto center = foundation::NSNotificationCenter::defaultCenter();
    // The observer removes itself through its own token, which exists only
    // once the registration has returned it.
    auto token = std::make_shared<foundation::id>();
    *token = center->addObserverForName(
        appkit::NSApplicationDidBecomeActiveNotification, nullptr, foundation::NSOperationQueue::mainQueue(),
        [callback, context, token](const std::shared_ptr<foundation::NSNotification>&) {
            // The local copy keeps the registration usable after the shared token is emptied.
            // Emptying it before the callback runs means that a second delivery returns at the
            // check above, so the callback runs at most once per registration, even if it causes
            // another activation itself.
            const foundation::id registration = *token;
            if (!registration)
                return;
            token->reset();
            foundation::NSNotificationCenter::defaultCenter()->removeObserver(registration);
            callback(context);
        });
}

} // namespace quilvaron
