#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSNotificationCenter.h"

namespace quilvaron::appkit {

class NSEvent;
class NSView;

inline const NSNotificationName NSApplicationDidChangeScreenParametersNotification =
    QStringLiteral("NSApplicationDidChangeScreenParametersNotification");
inline const NSNotificationName NSApplicationDidBecomeActiveNotification =
    QStringLiteral("NSApplicationDidBecomeActiveNotification");
inline const NSNotificationName NSApplicationDidResignActiveNotification =
    QStringLiteral("NSApplicationDidResignActiveNotification");
inline const NSNotificationName NSApplicationWillTerminateNotification =
    QStringLiteral("NSApplicationWillTerminateNotification");

// The application object. Its active state and what terminate does come from
// ApplicationModel.
class NSApplication : public NSObject {
public:
    static std::shared_ptr<NSApplication> sharedApplication();

    // The event being handled now (a click, a tracking event), else null.
    std::shared_ptr<NSEvent> currentEvent() const { return currentEvent_; }

    void activateIgnoringOtherApps(bool flag);
    bool isActive() const;
    // Posts NSApplicationWillTerminateNotification, then ends the program
    // (ApplicationModel::setTerminateHandler says how).
    void terminate(const id& sender);
    // Sends action to target with sender; false when there is no target or it does not respond.
    bool sendAction(SEL action, const id& target, const id& sender);

    // Stand-in plumbing: hands a mouse event to a view as the current event.
    void sendEvent(const std::shared_ptr<NSEvent>& event, NSView& receiver);

private:
    std::shared_ptr<NSEvent> currentEvent_;
};

// The shared application object.
std::shared_ptr<NSApplication> NSApp();

} // namespace quilvaron::appkit
