#include "quartz/CALayer.h"
#include "quartz/CATransaction.h"
#include "quartz/LayerRenderer.h"
#include "quartz/QuartzModel.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace quilvaron::quartz;

namespace {

// Layers here are changed without implicit animations, so that what is
// rendered is the model value at once.
class LayerRenderingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CATransaction::begin();
        CATransaction::setDisableActions(true);
    }
    void TearDown() override { CATransaction::commit(); }

    CGColorSpaceRef srgb = CGColorSpaceCreateWithName(kCGColorSpaceSRGB);
};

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

bool opaqueAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() == 255;
}

} // namespace

TEST_F(LayerRenderingTest, CentredContentsShowAtTheirSizeInPointsOverTheContentsScale)
{
    Picture red(8, 4, Qt::red);
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 20, 10));
    layer->setContentsGravity(kCAGravityCenter);
    layer->setContentsScale(2.0);
    layer->setContents(red.image);
    const QImage shown = QuartzModel::render(*layer);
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
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 10, 6));
    layer->setContents(blue.image);
    const QImage shown = QuartzModel::render(*layer);
    EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(shown.pixelColor(9, 5), QColor(Qt::blue));
}

TEST_F(LayerRenderingTest, TopGravityPlacesThePictureAtTheTopOfAnUnflippedLayer)
{
    Picture green(4, 2, Qt::green);
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 4, 8));
    layer->setContentsGravity(kCAGravityTop);
    layer->setContents(green.image);
    const QImage shown = QuartzModel::render(*layer);
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(Qt::green));
    EXPECT_EQ(shown.pixelColor(1, 7).alpha(), 0);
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
    EXPECT_EQ(bottom->superlayer(), root);
    bottom->removeFromSuperlayer();
    EXPECT_FALSE(bottom->superlayer());
    EXPECT_EQ(root->sublayers().size(), 1u);
}

TEST_F(LayerRenderingTest, ALayerShowsWhatIsInItsCallersBytesWhenItIsDrawn)
{
    Picture picture(4, 4, Qt::red);
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, 4, 4));
    layer->setContents(picture.image);
    picture.pixels.fill(Qt::yellow);
    EXPECT_EQ(QuartzModel::render(*layer).pixelColor(2, 2), QColor(Qt::yellow));
}

TEST_F(LayerRenderingTest, ContentsRectFollowsEachGravity)
{
    const CGRect bounds = CGRectMake(0, 0, 100, 50);
    const CGSize size = CGSizeMake(20, 10);
    struct Case {
        const CALayerContentsGravity& gravity;
        CGRect expected;
    };
    const Case cases[] = {
        {kCAGravityCenter, CGRectMake(40, 20, 20, 10)},
        {kCAGravityBottomLeft, CGRectMake(0, 0, 20, 10)},
        {kCAGravityTopRight, CGRectMake(80, 40, 20, 10)},
        {kCAGravityResize, bounds},
        {kCAGravityResizeAspect, CGRectMake(0, 0, 100, 50)},
        {kCAGravityLeft, CGRectMake(0, 20, 20, 10)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(contentsRect(bounds, size, c.gravity, true), c.expected) << c.gravity.toStdString();
    // In a flipped layer "top" is the minimum y edge.
    EXPECT_EQ(contentsRect(bounds, size, kCAGravityTop, false), CGRectMake(40, 0, 20, 10));
}
