/*
 * Process-wide settings are changed here for the length of a test and put back by destructors: the
 * bundled shaders and the backend variable. OnEachBackend joins such a guard to a held device, and
 * the remaining functions compare or count pixels.
 */
#include "GpuTestSupport.h"

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

// The resource macros name the bundle's functions in the enclosing namespace,
// which must be the global one.
static void removePacks()
{
    Q_CLEANUP_RESOURCE(quilvaron_strand_shaders);
}

static void restorePacks()
{
    Q_INIT_RESOURCE(quilvaron_strand_shaders);
}

namespace {

// Fully opaque, so its premultiplied form is the same value and an exact comparison works.
constexpr QRgb sentinel = 0xff010203;

} // namespace

namespace quilvaron::test {

ShaderPacksRemoved::ShaderPacksRemoved()
{
    removePacks();
}

ShaderPacksRemoved::~ShaderPacksRemoved()
{
    restorePacks();
}

BackendChoice::BackendChoice(const char* backend)
    : previous(qgetenv("QUILVARON_GPU_BACKEND"))
    , wasSet(qEnvironmentVariableIsSet("QUILVARON_GPU_BACKEND"))
{
    qputenv("QUILVARON_GPU_BACKEND", backend);
}

BackendChoice::~BackendChoice()
{
    // An unset variable and an empty one both read as an empty array, so the flag decides between
    // restoring and removing.
    if (wasSet)
        qputenv("QUILVARON_GPU_BACKEND", previous);
    else
        qunsetenv("QUILVARON_GPU_BACKEND");
}

void OnEachBackend::SetUp()
{
    QUILVARON_REQUIRE_GPU();
    // The name has to be in place before acquire picks a backend.
    choice = std::make_unique<BackendChoice>(GetParam());
    device = GpuContext::acquire();
    if (!device)
        GTEST_SKIP() << "no " << GetParam() << " device can be made here";
}

void OnEachBackend::TearDown()
{
    // The device goes first, so that this fixture no longer holds it when the old backend name
    // returns. After a skipped SetUp either pointer may be null, which reset accepts.
    device.reset();
    choice.reset();
}

QImage sentinelImage(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(sentinel);
    return image;
}

int sentinelPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == sentinel ? 1 : 0;
    return count;
}

int largestDifference(const QImage& a, const QImage& b)
{
    // The loops follow the size of a, so b must be at least as large.
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return largest;
}

} // namespace quilvaron::test
