#pragma once

#include "GpuContext.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>

// Tests that need a GPU device skip, with the reason, where none can be made.
#define QUILVARON_REQUIRE_GPU()                                                                              \
    do {                                                                                                     \
        if (!::quilvaron::GpuContext::isAvailable())                                                         \
            GTEST_SKIP() << "no GPU device can be made here: neither a Vulkan instance nor an OpenGL context"; \
    } while (false)

namespace quilvaron::test {

// Takes the strand and bloom shader packs out of the resources while it lives.
class ShaderPacksRemoved {
public:
    ShaderPacksRemoved();
    ~ShaderPacksRemoved();
    ShaderPacksRemoved(const ShaderPacksRemoved&) = delete;
    ShaderPacksRemoved& operator=(const ShaderPacksRemoved&) = delete;
};

// Sets QUILVARON_GPU_BACKEND while it lives; the device is made afresh on the
// next acquire once nothing holds the old one.
class BackendChoice {
public:
    explicit BackendChoice(const char* backend);
    ~BackendChoice();
    BackendChoice(const BackendChoice&) = delete;
    BackendChoice& operator=(const BackendChoice&) = delete;

private:
    QByteArray previous;
    bool wasSet;
};

// A fixture whose tests run once on each backend ("vulkan", "opengl"), holding
// that backend's device throughout; skips where it cannot be made.
class OnEachBackend : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<QRhi> device;

private:
    std::unique_ptr<BackendChoice> choice;
};

#define QUILVARON_ON_EACH_BACKEND(fixture)                                                                   \
    INSTANTIATE_TEST_SUITE_P(Backends, fixture, ::testing::Values("vulkan", "opengl"),                       \
                             [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); })

// An image of the given size filled with one colour that no look draws.
QImage sentinelImage(QSize size);
int sentinelPixels(const QImage& image);

// The largest difference of any channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b);

} // namespace quilvaron::test
