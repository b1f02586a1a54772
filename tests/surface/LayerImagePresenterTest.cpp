/*
 * Presents small images on a layer and reads back the presenter's slots, its front index and the
 * layer's contents through the Quartz model. Byte addresses are compared as well as colours,
 * because the presenter is meant to share the image's memory and not copy it. The front index
 * names the slot the next present fills: it is 1 after the first image went into slot 0. Other
 * tests make creation steps fail and count live objects to find leaks.
 */
#include "LayerImagePresenter.h"

#include "SurfaceFixture.h"

#include <QPainter>

namespace quilvaron::test {
namespace {

using namespace quilvaron::quartz;

class LayerImagePresenterTest : public SurfaceTest {
protected:
    void SetUp() override
    {
        SurfaceTest::SetUp();
        // With actions disabled the frame is set at once, without an implicit animation.
        CATransaction::begin();
        CATransaction::setDisableActions(true);
        layer->setFrame(CGRectMake(0, 0, 40, 20));
        CATransaction::commit();
    }

    std::shared_ptr<CALayer> layer = CALayer::layer();
};

// Left half red, right half blue, a green pixel in the top left corner.
QImage pattern(int w, int h)
{
    QImage image = solid(w, h, Qt::red);
    QPainter p(&image);
    // The width is w - w / 2 so that an odd width is covered too: 5 gives 2 red and 3 blue
    // columns.
    p.fillRect(QRect(w / 2, 0, w - w / 2, h), Qt::blue);
    // The painter must let go of the image before its pixels are set directly.
    p.end();
    image.setPixelColor(0, 0, Qt::green);
    return image;
}

TEST_F(LayerImagePresenterTest, ANullImageChangesNeitherSlotNorFrontNorTheLayer)
{
    LayerImagePresenter images;
    const QImage first = solid(4, 4, Qt::red);
    ASSERT_TRUE(images.present(first, *layer, 1.0));
    const CGImageRef shown = layer->contents();
    // The scale differs from the first call's, so a scale applied despite the null image would
    // show.
    EXPECT_FALSE(images.present(QImage(), *layer, 2.0));
    EXPECT_EQ(images.front(), 1);
    // constBits() does not detach, so equal addresses mean that the slot shares the caller's
    // pixels.
    EXPECT_EQ(images.slot(0).constBits(), first.constBits());
    EXPECT_TRUE(images.slot(1).isNull());
    EXPECT_EQ(layer->contents(), shown);
    EXPECT_EQ(layer->contentsScale(), 1.0);
}

TEST_F(LayerImagePresenterTest, PresentsFillTheTwoSlotsInTurnAndTheThirdDropsTheFirstImage)
{
    LayerImagePresenter images;
    // Kept in variables for the whole test, so that isDetached() can tell whether the presenter
    // still shares them.
    const QImage a = solid(4, 4, Qt::red), b = solid(4, 4, Qt::green), c = solid(4, 4, Qt::blue);
    images.present(a, *layer, 1.0);
    EXPECT_EQ(images.slot(0).constBits(), a.constBits());
    EXPECT_EQ(images.front(), 1);
    images.present(b, *layer, 1.0);
    EXPECT_EQ(images.slot(1).constBits(), b.constBits());
    EXPECT_EQ(images.front(), 0);
    EXPECT_FALSE(a.isDetached()); // still shared with slot 0
    images.present(c, *layer, 1.0);
    EXPECT_EQ(images.slot(0).constBits(), c.constBits());
    EXPECT_EQ(images.slot(1).constBits(), b.constBits());
    // Detached means that this variable is the only owner left: neither the slot nor the layer's
    // old contents still hold the first image.
    EXPECT_TRUE(a.isDetached());
    EXPECT_EQ(images.front(), 1);
}

TEST_F(LayerImagePresenterTest, TheLayerShowsTheImagesOwnBytesInThePremultipliedLittleEndianLayout)
{
    LayerImagePresenter images;
    const QImage image = pattern(80, 40);
    ASSERT_TRUE(images.present(image, *layer, 2.0));
    const CGImageRef contents = layer->contents();
    ASSERT_TRUE(contents);
    EXPECT_EQ(CGImageGetWidth(contents), 80u);
    EXPECT_EQ(CGImageGetHeight(contents), 40u);
    EXPECT_EQ(CGImageGetBitsPerComponent(contents), 8u);
    EXPECT_EQ(CGImageGetBitsPerPixel(contents), 32u);
    // Taken from the image, as rows may be padded; 80 pixels of 4 bytes need at least 320.
    EXPECT_EQ(CGImageGetBytesPerRow(contents), std::size_t(image.bytesPerLine()));
    // 0x2000 is the 32-bit little-endian byte order and 2 is premultiplied alpha first, which
    // together match QImage's premultiplied ARGB32 in memory on a little-endian machine.
    EXPECT_EQ(CGImageGetBitmapInfo(contents), 0x2002u);
    EXPECT_EQ(CGColorSpaceGetName(CGImageGetColorSpace(contents)), kCGColorSpaceSRGB);
    EXPECT_EQ(CGImageGetColorSpace(contents), images.colorSpace());
    EXPECT_FALSE(CGImageGetShouldInterpolate(contents));
    EXPECT_EQ(CGImageGetRenderingIntent(contents), kCGRenderingIntentDefault);
    // The same address, so the provider wraps the image's bytes without a copy.
    EXPECT_EQ(QuartzModel::bytesOf(CGImageGetDataProvider(contents)), image.constBits());
    EXPECT_EQ(layer->contentsScale(), 2.0);

    const QImage pixels = QuartzModel::pixelsOf(contents);
    // The green corner would move if the rows were flipped, and red and blue would change places
    // if the byte order were wrong.
    EXPECT_EQ(pixels.pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(pixels.pixelColor(10, 30), QColor(Qt::red));
    EXPECT_EQ(pixels.pixelColor(70, 30), QColor(Qt::blue));
    // At scale 2 the 80 x 40 px image covers the 40 x 20 pt layer exactly.
    const QImage drawn = QuartzModel::render(*layer, 2.0);
    EXPECT_EQ(drawn.pixelColor(10, 30), QColor(Qt::red));
    EXPECT_EQ(drawn.pixelColor(70, 30), QColor(Qt::blue));
}

TEST_F(LayerImagePresenterTest, PaintingIntoTheCallersImageAfterwardsLeavesTheShownPixelsAlone)
{
    LayerImagePresenter images;
    QImage canvas = solid(8, 8, Qt::red);
    images.present(canvas, *layer, 1.0);
    canvas.fill(Qt::blue); // detaches from the slot's copy
    EXPECT_EQ(QuartzModel::pixelsOf(layer->contents()).pixelColor(4, 4), QColor(Qt::red));
    // The layer still reads the slot's buffer, which the fill did not touch because the canvas
    // took a copy of its own first.
    EXPECT_EQ(QuartzModel::bytesOf(CGImageGetDataProvider(layer->contents())), images.slot(0).constBits());
}

TEST_F(LayerImagePresenterTest, TheContentsChangeAndTheTransactionIsClosed)
{
    LayerImagePresenter images;
    images.present(solid(4, 4, Qt::red), *layer, 1.0);
    images.present(solid(4, 4, Qt::blue), *layer, 1.0);
    EXPECT_EQ(QuartzModel::pixelsOf(layer->contents()).pixelColor(0, 0), QColor(Qt::blue));
    // A transaction left open would hold back later changes to the layer, so each begin needs its
    // commit.
    EXPECT_EQ(CATransaction::nestingLevel(), 0);
}

TEST_F(LayerImagePresenterTest, AGivenFrameIsSetOnTheLayerWithTheImage)
{
    LayerImagePresenter images;
    // At scale 2 the 314 x 40 px image covers 157 x 20 pt, and the offset of 19.5 pt falls on
    // whole pixel 39.
    images.present(solid(314, 40, Qt::red), *layer, 2.0, CGRectMake(19.5, 0, 157, 20));
    EXPECT_EQ(layer->frame(), CGRectMake(19.5, 0, 157, 20));
}

TEST_F(LayerImagePresenterTest, AFrameWhoseBytesCannotBeWrappedIsSkippedAndTheNextOneIsShown)
{
    LayerImagePresenter images;
    const QImage first = solid(4, 4, Qt::red);
    images.present(first, *layer, 1.0);
    const CGImageRef shown = layer->contents();

    // Each row switches on one failure alone, so both creation steps are tested separately.
    const struct {
        const char* what;
        void (*fail)(bool);
    } failures[] = {{"data provider", &QuartzModel::setDataProviderCreationFails},
                    {"image", &QuartzModel::setImageCreationFails}};
    for (const auto& f : failures) {
        // Counted before the attempt: when the image step fails, a provider that was already made
        // must be released again.
        const int providers = QuartzModel::liveDataProviders();
        f.fail(true);
        EXPECT_FALSE(images.present(solid(4, 4, Qt::blue), *layer, 1.0)) << f.what;
        f.fail(false);
        // The earlier image stays up when a frame is skipped.
        EXPECT_EQ(layer->contents(), shown) << f.what;
        EXPECT_EQ(QuartzModel::liveDataProviders(), providers) << f.what;
    }
    const QImage next = solid(4, 4, Qt::green);
    // A failed present must not leave the presenter unable to show the next image.
    EXPECT_TRUE(images.present(next, *layer, 1.0));
    EXPECT_EQ(QuartzModel::bytesOf(CGImageGetDataProvider(layer->contents())), next.constBits());
}

TEST_F(LayerImagePresenterTest, TheColourSpaceLivesAsLongAsThePresenter)
{
    // Compared with a starting count, so colour spaces held elsewhere do not disturb the test.
    const int before = QuartzModel::liveColorSpaces();
    {
        // The inner scope ends the presenter's life before the last count.
        LayerImagePresenter images;
        EXPECT_EQ(QuartzModel::liveColorSpaces(), before + 1);
        EXPECT_EQ(CGColorSpaceGetName(images.colorSpace()), kCGColorSpaceSRGB);
    }
    EXPECT_EQ(QuartzModel::liveColorSpaces(), before);
}

} // namespace
} // namespace quilvaron::test
