/*
 * These tests check that holders share one GPU device, that a fresh one is made after the last
 * holder lets go, and that the backend name in the environment decides what acquire returns. The
 * device counter belongs to the whole process, so it is compared with a value read beforehand.
 * Where a test keeps both a BackendChoice and a device, the choice is declared first, so that the
 * device is released before the environment is put back.
 */
#include "GpuContext.h"
#include "GpuTestSupport.h"
#include "LogCapture.h"
#include "Rhi.h"

#include <gtest/gtest.h>

using namespace quilvaron;

TEST(GpuContext, OneDeviceIsSharedWhileHeldAndMadeAfreshAfterwards)
{
    QUILVARON_REQUIRE_GPU();
    // Read after the availability check, so that a device made by that check does not count.
    const int before = GpuContext::devicesCreated();
    std::shared_ptr<QRhi> first = GpuContext::acquire();
    std::shared_ptr<QRhi> second = GpuContext::acquire();
    ASSERT_TRUE(first);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(GpuContext::devicesCreated(), before + 1);

    first.reset();
    EXPECT_EQ(GpuContext::acquire().get(), second.get()) << "one holder still keeps it";
    second.reset();
    // The pointer returned here is a temporary, dropped at the end of the statement, yet the
    // device made for it has been counted.
    EXPECT_TRUE(GpuContext::acquire());
    EXPECT_EQ(GpuContext::devicesCreated(), before + 2) << "the last holder let go: a new device";
}

TEST(GpuContext, AvailabilityAgreesWithAcquire)
{
    EXPECT_EQ(GpuContext::isAvailable(), GpuContext::acquire() != nullptr);
}

class GpuBackend : public ::testing::TestWithParam<std::pair<const char*, QRhi::Implementation>> { };

TEST_P(GpuBackend, CanBeChosenByName)
{
    QUILVARON_REQUIRE_GPU();
    const test::BackendChoice choice(GetParam().first);
    const std::shared_ptr<QRhi> device = GpuContext::acquire();
    // The check above passes when some backend works; the named one may still be impossible here.
    if (!device)
        GTEST_SKIP() << "no " << GetParam().first << " device can be made here";
    EXPECT_EQ(device->backend(), GetParam().second) << device->backendName();
}

INSTANTIATE_TEST_SUITE_P(Backends, GpuBackend,
                         ::testing::Values(std::make_pair("vulkan", QRhi::Vulkan),
                                           std::make_pair("opengl", QRhi::OpenGLES2)));

TEST(GpuContext, AnUnknownBackendNameIsReportedAndBothAreTried)
{
    QUILVARON_REQUIRE_GPU();
    // Capture starts before the name is set, so the warning cannot slip past it.
    const test::LogCapture log;
    const test::BackendChoice choice("metal");
    EXPECT_TRUE(GpuContext::acquire());
    EXPECT_EQ(log.count(QtWarningMsg, QStringLiteral("quilvaron: QUILVARON_GPU_BACKEND \"metal\" is neither "
                                                     "\"vulkan\" nor \"opengl\"; trying both")),
              1);
}

TEST(GpuContext, VulkanIsChosenWhereItCanBeMadeElseOpenGl)
{
    QUILVARON_REQUIRE_GPU();
    // Asking for Vulkan by name tells which backend the unforced choice must give; if that yields
    // nothing, OpenGL is expected.
    bool vulkanHere = false;
    {
        const test::BackendChoice choice("vulkan");
        vulkanHere = GpuContext::acquire() != nullptr;
    }
    const test::BackendChoice either("");
    const std::shared_ptr<QRhi> device = GpuContext::acquire();
    ASSERT_TRUE(device);
    EXPECT_EQ(device->backend(), vulkanHere ? QRhi::Vulkan : QRhi::OpenGLES2) << device->backendName();
}
