/*
 * Drives SMAppService against LoginItemModel, which stands in for the system's login item state. A
 * test sets a status or a failure in the model, calls the service and reads the result back
 * through the service. The model is shared by all tests, so the fixture resets it before and after
 * each one.
 */
#include "services/LoginItemModel.h"
#include "services/SMAppService.h"

#include <gtest/gtest.h>

using namespace quilvaron::services;
using quilvaron::appkit::NSError;

namespace {

class LoginItemTest : public ::testing::Test {
protected:
    void SetUp() override { LoginItemModel::reset(); }
    void TearDown() override { LoginItemModel::reset(); }
};

TEST_F(LoginItemTest, TheStatusIsWhatTheSystemSays)
{
    const SMAppServiceStatus statuses[] = {SMAppServiceStatusNotRegistered, SMAppServiceStatusEnabled,
                                           SMAppServiceStatusRequiresApproval, SMAppServiceStatusNotFound};
    for (SMAppServiceStatus status : statuses) {
        LoginItemModel::setStatus(status);
        // The service is asked for anew each time, and the status still follows the model.
        EXPECT_EQ(SMAppService::mainAppService()->status(), status);
    }
    // The numeric values are fixed as well, so reordering the enumeration fails here.
    EXPECT_EQ(int(SMAppServiceStatusNotRegistered), 0);
    EXPECT_EQ(int(SMAppServiceStatusEnabled), 1);
    EXPECT_EQ(int(SMAppServiceStatusRequiresApproval), 2);
    EXPECT_EQ(int(SMAppServiceStatusNotFound), 3);
}

TEST_F(LoginItemTest, RegisteringEnablesAndUnregisteringTakesItAway)
{
    auto service = SMAppService::mainAppService();
    EXPECT_EQ(service->status(), SMAppServiceStatusNotRegistered);
    // A leftover error from an earlier call: a successful registration has to clear it, not just
    // leave it alone.
    std::shared_ptr<NSError> error = NSError::errorWithDomain(QStringLiteral("stale"), 9, QStringLiteral("stale"));
    EXPECT_TRUE(service->registerAndReturnError(&error));
    EXPECT_FALSE(error);
    EXPECT_EQ(SMAppService::mainAppService()->status(), SMAppServiceStatusEnabled);
    // The error pointer is optional; null means that the caller does not want the reason.
    EXPECT_TRUE(service->unregisterAndReturnError(nullptr));
    EXPECT_EQ(service->status(), SMAppServiceStatusNotRegistered);
    EXPECT_EQ(LoginItemModel::registerCalls(), 1);
    EXPECT_EQ(LoginItemModel::unregisterCalls(), 1);
}

TEST_F(LoginItemTest, ARegistrationCanWaitForTheUsersApproval)
{
    LoginItemModel::setStatusAfterRegistering(SMAppServiceStatusRequiresApproval);
    // The call succeeds although the login item is not enabled yet, so callers must read the
    // status to learn whether approval is outstanding.
    EXPECT_TRUE(SMAppService::mainAppService()->registerAndReturnError(nullptr));
    EXPECT_EQ(SMAppService::mainAppService()->status(), SMAppServiceStatusRequiresApproval);
}

TEST_F(LoginItemTest, AFailedChangeKeepsTheStatusAndExplainsWhy)
{
    LoginItemModel::setStatus(SMAppServiceStatusEnabled);
    LoginItemModel::setUnregisterFailure(QStringLiteral("Operation not permitted"));
    std::shared_ptr<NSError> error;
    EXPECT_FALSE(SMAppService::mainAppService()->unregisterAndReturnError(&error));
    // Stops the test here when there is no error object, because the next lines dereference it.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription(), "Operation not permitted");
    EXPECT_EQ(error->domain(), SMAppServiceErrorDomain);
    EXPECT_EQ(SMAppService::mainAppService()->status(), SMAppServiceStatusEnabled);

    LoginItemModel::setStatus(SMAppServiceStatusNotRegistered);
    // An empty reason still makes registering fail, but without an error object. The variable
    // holds the error from the first half, so finding it null shows that the call cleared it.
    LoginItemModel::setRegisterFailure(QString());
    EXPECT_FALSE(SMAppService::mainAppService()->registerAndReturnError(&error));
    EXPECT_FALSE(error); // failed without an error object
    EXPECT_EQ(SMAppService::mainAppService()->status(), SMAppServiceStatusNotRegistered);

    // Passing nullopt takes the failure away, and registering works again.
    LoginItemModel::setRegisterFailure(std::nullopt);
    EXPECT_TRUE(SMAppService::mainAppService()->registerAndReturnError(&error));
}

} // namespace
