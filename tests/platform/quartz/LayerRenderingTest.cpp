#include "quartz/CALayer.h"
#include "quartz/QuartzModel.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quilvaron::quartz;

namespace {

// Layers never animate: what is rendered is what was set.
class LayerRenderingTest : public ::testing::Test {};

// A solid image of w x h pixels, kept alive by the caller.
struct Picture {
    Picture(int w, int h, QColor color) : pixels(w, h, QImage::Format_ARGB32_Premultiplied)
    {
        pixels.fill(color);
        CGDataProviderRef provider =
            CGDataProviderCreateWithData(nullptr, pixels.constBits(), std::size_t(pixels.sizeInBytes()), nullptr);
        image = CGImageCreate(std::size_t(w), std::size_t(h), 8, 32, std::size_t(pixels.bytesPerLine()),
                              CGColorSpaceCreateWithName(kCGColorSpaceSRGB), 0x2002, provider, nullptr, false,
                              kCGRenderingIntentDefault);
    }
    QImage pixels;
    CGImageRef image;
};

// A layer of width x height points that shows the picture.
std::shared_ptr<CALayer> showing(const Picture& picture, CGFloat width, CGFloat height,
                                 const CALayerContentsGravity& gravity = kCAGravityResize, CGFloat scale = 1.0)
{
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, width, height));
    layer->setContentsGravity(gravity);
    layer->setContentsScale(scale);
    layer->setContents(picture.image);
    return layer;
}

bool opaqueAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() == 255;
}

} // namespace

TEST_F(LayerRenderingTest, CentredContentsShowAtTheirSizeInPointsOverTheContentsScale)
{
    Picture red(8, 4, Qt::red);
    const QImage shown = QuartzModel::render(*showing(red, 20, 10, kCAGravityCenter, 2.0));
    ASSERT_EQ(shown.size(), QSize(20, 10));
    // 8 x 4 pixels at scale 2 are 4 x 2 points in the middle: x 8..11, y 4..5.
    EXPECT_EQ(shown.pixelColor(8, 4), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(11, 5), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(7, 4).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(12, 5).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(9, 3).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(9, 6).alpha(), 0);
}

TEST_F(LayerRenderingTest, ResizeGravityStretchesTheContentsOverTheBounds)
{
    Picture blue(2, 2, Qt::blue);
    const QImage shown = QuartzModel::render(*showing(blue, 10, 6));
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(9, 5), QColor(Qt::blue));
}

TEST_F(LayerRenderingTest, OnlyTheMaskedCornersAreRounded)
{
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 40, 20));
    layer->setBackgroundColor(CGColorCreateSRGB(0, 0, 0, 1));
    layer->setCornerRadius(10);
    // The corners of the minimum-y edge: the bottom of an unflipped layer.
    layer->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
    const QImage shown = QuartzModel::render(*layer);
    EXPECT_FALSE(opaqueAt(shown, 0, 19));
    EXPECT_FALSE(opaqueAt(shown, 39, 19));
    EXPECT_TRUE(opaqueAt(shown, 0, 0));
    EXPECT_TRUE(opaqueAt(shown, 39, 0));
    EXPECT_TRUE(opaqueAt(shown, 20, 19));
}

TEST_F(LayerRenderingTest, MasksToBoundsClipsSublayersToTheRoundedShape)
{
    for (bool masks : {false, true}) {
        auto layer = CALayer::layer();
        layer->setFrame(CGRectMake(0, 0, 30, 30));
        layer->setCornerRadius(12);
        layer->setMasksToBounds(masks);
        auto fill = CALayer::layer();
        fill->setFrame(CGRectMake(-5, -5, 40, 40));
        fill->setBackgroundColor(CGColorCreateSRGB(1, 0, 0, 1));
        layer->addSublayer(fill);
        const QImage shown = QuartzModel::render(*layer);
        EXPECT_EQ(opaqueAt(shown, 0, 0), !masks) << "masksToBounds " << masks;
        EXPECT_TRUE(opaqueAt(shown, 15, 15));
    }
}

TEST_F(LayerRenderingTest, SublayersSitInTheirSuperlayersUnflippedCoordinates)
{
    auto root = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 10, 10));
    auto bottom = CALayer::layer();
    bottom->setFrame(CGRectMake(0, 0, 10, 3));
    bottom->setBackgroundColor(CGColorCreateSRGB(0, 0, 1, 1));
    root->addSublayer(bottom);
    auto hidden = CALayer::layer();
    hidden->setFrame(CGRectMake(0, 7, 10, 3));
    hidden->setBackgroundColor(CGColorCreateSRGB(1, 0, 0, 1));
    hidden->setHidden(true);
    root->addSublayer(hidden);
    const QImage shown = QuartzModel::render(*root);
    EXPECT_EQ(shown.pixelColor(5, 9), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(5, 6).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(5, 0).alpha(), 0);
}

TEST_F(LayerRenderingTest, ASublayerAddedElsewhereLeavesItsFormerSuperlayer)
{
    auto first = CALayer::layer();
    auto second = CALayer::layer();
    auto child = CALayer::layer();
    first->addSublayer(child);
    second->addSublayer(child);
    EXPECT_TRUE(first->sublayers().empty());
    EXPECT_EQ(second->sublayers().size(), 1u);
    // Its changes reach the new superlayer's host, also once the former one is gone.
    struct : CALayerHost {
        void layerTreeNeedsDisplay() override { ++changes; }
        int changes = 0;
    } host;
    second->setHost(&host);
    first.reset();
    child->setHidden(true);
    EXPECT_EQ(host.changes, 1);
    second->setHost(nullptr);
}

TEST_F(LayerRenderingTest, ALayerShowsWhatIsInItsCallersBytesWhenItIsDrawn)
{
    Picture picture(4, 4, Qt::red);
    const auto layer = showing(picture, 4, 4);
    picture.pixels.fill(Qt::yellow);
    EXPECT_EQ(QuartzModel::render(*layer).pixelColor(2, 2), QColor(Qt::yellow));
}

TEST_F(LayerRenderingTest, CentredContentsKeepTheirPlaceWhenTheLayerIsTallerThanThePicture)
{
    Picture green(4, 2, Qt::green);
    const QImage shown = QuartzModel::render(*showing(green, 4, 8, kCAGravityCenter));
    EXPECT_EQ(shown.pixelColor(1, 3), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(1, 4), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(1, 2).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(1, 5).alpha(), 0);
}

TEST_F(LayerRenderingTest, ThePictureStaysUprightInTheUnflippedLayer)
{
    Picture picture(2, 2, Qt::blue);
    picture.pixels.setPixelColor(0, 0, Qt::red); // the first row is the top of the picture
    picture.pixels.setPixelColor(1, 0, Qt::red);
    const QImage shown = QuartzModel::render(*showing(picture, 4, 4));
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(1, 3), QColor(Qt::blue));
}
