/*
 * Covers images laid over memory that the caller owns. A data provider wraps a pointer,
 * CGImageCreate describes how to read it, and QuartzModel shows the resulting pixels and counts
 * live objects. Pixels are not copied, so a buffer has to outlive the images that read it. The
 * release calls drop one reference and null the variable passed in, and an image holds its own
 * reference to its provider.
 */
#include "quartz/CGColorSpace.h"
#include "quartz/CGDataProvider.h"
#include "quartz/CGImage.h"
#include "quartz/QuartzModel.h"

#include <QImage>
#include <gtest/gtest.h>

#include <array>

using namespace quilvaron::quartz;

namespace {

class CGImageTest : public ::testing::Test {
protected:
    void SetUp() override { QuartzModel::reset(); }
    void TearDown() override { QuartzModel::reset(); }

    // Made when the fixture is constructed, so before SetUp() calls reset(). A test that counts
    // colour spaces takes its own starting count.
    CGColorSpaceRef srgb = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
};

// Every pixel has its own colour, for example (120, 120, 200) at (3, 2), so a wrong offset shows.
// All are opaque, so premultiplying leaves the colours as they are.
QImage pattern()
{
    QImage image(4, 3, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(40 * x, 60 * y, 200, 255));
    return image;
}

// The result reads the QImage's own memory, so that image must stay alive and unmoved. The default
// info is the little-endian, premultiplied-alpha-first layout, and the result is null when
// CGImageCreate refuses.
CGImageRef wrap(const QImage& image, const CGColorSpaceRef& space, CGBitmapInfo info = 0x2002)
{
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, image.constBits(), std::size_t(image.sizeInBytes()), nullptr);
    CGImageRef result = CGImageCreate(std::size_t(image.width()), std::size_t(image.height()), 8, 32,
                                      std::size_t(image.bytesPerLine()), space, info, provider, nullptr, false,
                                      kCGRenderingIntentDefault);
    // Gives up only this function's reference; a created image keeps the provider alive.
    CGDataProviderRelease(provider);
    return result;
}

// Globals, because the callback is a plain function pointer and cannot capture. They outlast a
// test, so a user has to zero the count first.
int releases = 0;
const void* releasedData = nullptr;
void countRelease(void*, const void* data, std::size_t)
{
    ++releases;
    releasedData = data;
}

} // namespace

TEST_F(CGImageTest, AnImageReadsTheCallersBytesInPlace)
{
    QImage source = pattern();
    CGImageRef image = wrap(source, srgb);
    ASSERT_TRUE(image);
    EXPECT_EQ(CGImageGetWidth(image), 4u);
    EXPECT_EQ(CGImageGetHeight(image), 3u);
    EXPECT_EQ(CGImageGetBitsPerComponent(image), 8u);
    EXPECT_EQ(CGImageGetBitsPerPixel(image), 32u);
    EXPECT_EQ(CGImageGetBytesPerRow(image), std::size_t(source.bytesPerLine()));
    EXPECT_EQ(CGImageGetBitmapInfo(image), 0x2002u);
    EXPECT_EQ(QuartzModel::bytesOf(CGImageGetDataProvider(image)), source.constBits());

    // This view is built on the raw bytes and does not share the QImage's data. source therefore
    // stays unshared, and the write below goes into the same memory. With a copy of source around,
    // setPixelColor would detach it and the CGImage would keep showing the old pixel.
    const QImage shown = QuartzModel::pixelsOf(image);
    EXPECT_EQ(shown.constBits(), source.constBits());
    EXPECT_EQ(shown.pixelColor(3, 2), source.pixelColor(3, 2));

    // The caller writes into its bytes: the image shows the change.
    source.setPixelColor(1, 1, QColor(255, 0, 0));
    EXPECT_EQ(QuartzModel::pixelsOf(image).pixelColor(1, 1), QColor(255, 0, 0));
}

TEST_F(CGImageTest, TheImageKeepsItsProviderAndTheReleaseCallbackRunsOnceAtTheEnd)
{
    releases = 0;
    const std::array<unsigned char, 16> bytes{};
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), &countRelease);
    CGImageRef image = CGImageCreate(2, 2, 8, 32, 8, srgb, 0x2002, provider, nullptr, false, kCGRenderingIntentDefault);
    ASSERT_TRUE(image);
    // Drops the caller's reference only. The image still holds the provider, so the callback waits
    // until the image is released.
    CGDataProviderRelease(provider);
    EXPECT_FALSE(provider);
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(QuartzModel::liveDataProviders(), 1);
    CGImageRelease(image);
    EXPECT_FALSE(image);
    EXPECT_EQ(releases, 1);
    EXPECT_EQ(releasedData, bytes.data());
    EXPECT_EQ(QuartzModel::liveDataProviders(), 0);
    EXPECT_EQ(QuartzModel::liveImages(), 0);
}

// A null pointer is refused even though the size given is not zero.
TEST_F(CGImageTest, ADataProviderNeedsBytes)
{
    EXPECT_FALSE(CGDataProviderCreateWithData(nullptr, nullptr, 16, nullptr));
}

TEST_F(CGImageTest, InconsistentOrUnsupportedDescriptionsGiveNoImage)
{
    const std::array<unsigned char, 64> bytes{};
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    struct Case {
        const char* what;
        std::size_t width, height, bitsPerComponent, bitsPerPixel, bytesPerRow;
        CGBitmapInfo info;
        bool withSpace;
    };
    // Apart from its named fault, each row fits the 64 bytes, so nothing else can explain the
    // refusal. Four pixels of 32 bits need 16 bytes, so rows of 12 are too short; five rows of 16
    // need 80 bytes, more than there are.
    const Case cases[] = {
        {"no width", 0, 2, 8, 32, 16, 0x2002, true},
        {"rows shorter than a line", 4, 2, 8, 32, 12, 0x2002, true},
        {"more rows than bytes", 4, 5, 8, 32, 16, 0x2002, true},
        {"no colour space", 4, 2, 8, 32, 16, 0x2002, false},
        // Layouts other than the one drawn here.
        {"16 bits per component", 2, 2, 16, 64, 16, 0x2002, true},
        {"24 bits per pixel", 4, 2, 8, 24, 16, 0x2002, true},
        {"alpha last in little-endian words", 4, 2, 8, 32, 16, 0x2001, true},
        {"premultiplied alpha first, default byte order", 4, 2, 8, 32, 16, 0x0002, true},
        {"padding first instead of alpha", 4, 2, 8, 32, 16, 0x2006, true},
        {"float components", 4, 2, 8, 32, 16, 0x2102, true},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(CGImageCreate(c.width, c.height, c.bitsPerComponent, c.bitsPerPixel, c.bytesPerRow,
                                   c.withSpace ? srgb : nullptr, c.info, provider, nullptr, false,
                                   kCGRenderingIntentDefault))
            << c.what;
    // The same description the rows above vary, valid but for the missing provider.
    EXPECT_FALSE(CGImageCreate(4, 2, 8, 32, 16, srgb, 0x2002, nullptr, nullptr, false, kCGRenderingIntentDefault));
    EXPECT_EQ(QuartzModel::liveImages(), 0);
}

TEST_F(CGImageTest, TheDrawnLayoutReadsBlueGreenRedAlphaBytes)
{
    // In a little-endian 32-bit word with alpha in the top byte, blue comes first in memory. The
    // bytes 30, 20, 10, 255 thus read as red 10, green 20, blue 30, opaque.
    const std::array<unsigned char, 4> bytes{30, 20, 10, 255};
    CGDataProviderRef provider = CGDataProviderCreateWithData(nullptr, bytes.data(), bytes.size(), nullptr);
    CGImageRef image = CGImageCreate(1, 1, 8, 32, 4, srgb, kCGBitmapByteOrder32Little | kCGImageAlphaPremultipliedFirst,
                                     provider, nullptr, false, kCGRenderingIntentDefault);
    ASSERT_TRUE(image);
    EXPECT_EQ(QuartzModel::pixelsOf(image).pixelColor(0, 0), QColor(10, 20, 30, 255));
}

TEST_F(CGImageTest, CreationCanBeMadeToFail)
{
    const QImage source = pattern();
    QuartzModel::setImageCreationFails(true);
    EXPECT_FALSE(wrap(source, srgb));
    // Turned off before the other switch goes on, so that each failure is seen alone.
    QuartzModel::setImageCreationFails(false);
    QuartzModel::setDataProviderCreationFails(true);
    EXPECT_FALSE(CGDataProviderCreateWithData(nullptr, source.constBits(), 16, nullptr));
    // Clears the provider failure, which is still on, and the creation count, so the one image
    // counted is the one made next.
    QuartzModel::reset();
    EXPECT_TRUE(wrap(source, srgb));
    EXPECT_EQ(QuartzModel::createdImages(), 1);
}

TEST_F(CGImageTest, ColourSpacesAreMadeByNameAndReleasedByReference)
{
    EXPECT_EQ(CGColorSpaceGetName(srgb), kCGColorSpaceSRGB);
    // A real name that is not supported gets the same null as an invented one.
    for (const char* other : {"kCGColorSpaceDisplayP3", "kCGColorSpaceNoSuchThing"})
        EXPECT_FALSE(CGColorSpaceCreateWithName(QString::fromLatin1(other))) << other;
    // Read before the release, so the check is on the difference. srgb is the only reference, so
    // releasing it ends the colour space.
    const int live = QuartzModel::liveColorSpaces();
    CGColorSpaceRelease(srgb);
    EXPECT_FALSE(srgb);
    EXPECT_EQ(QuartzModel::liveColorSpaces(), live - 1);
}
