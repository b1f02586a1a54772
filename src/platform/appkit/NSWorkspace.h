#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <functional>

namespace quilvaron::appkit {

class NSError;
class NSRunningApplication;
class NSURL;

class NSWorkspaceOpenConfiguration : public NSObject {
public:
    static std::shared_ptr<NSWorkspaceOpenConfiguration> configuration();

    bool createsNewApplicationInstance() const { return createsNewApplicationInstance_; }
    void setCreatesNewApplicationInstance(bool creates) { createsNewApplicationInstance_ = creates; }
    bool activates() const { return activates_; }
    void setActivates(bool activates) { activates_ = activates; }

private:
    bool createsNewApplicationInstance_ = false;
    bool activates_ = true;
};

// The shared workspace: running applications, where applications are
// installed, and opening URLs and applications, all as WorkspaceModel says.
// The lookups may be called on any thread.
class NSWorkspace : public NSObject {
public:
    using OpenCompletion = std::function<void(const std::shared_ptr<NSRunningApplication>& application,
                                              const std::shared_ptr<NSError>& error)>;

    static std::shared_ptr<NSWorkspace> sharedWorkspace();

    NSArray<NSRunningApplication> runningApplications() const;
    // Null when no application with that bundle identifier is installed.
    std::shared_ptr<NSURL> URLForApplicationWithBundleIdentifier(const QString& bundleIdentifier) const;
    // Records the URL; false when the model refuses it.
    bool openURL(const std::shared_ptr<NSURL>& url);
    // Records the request and returns at once; the completion handler runs on
    // a thread of the workspace's own with the new application or an error.
    void openApplicationAtURL(const std::shared_ptr<NSURL>& url,
                              const std::shared_ptr<NSWorkspaceOpenConfiguration>& configuration,
                              OpenCompletion completionHandler);
};

} // namespace quilvaron::appkit
