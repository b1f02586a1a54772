/*
 * Renders small layers to images and checks single pixels, then holds a direct blending path
 * against what QPainter draws. Most tests build a layer, often with showing() over a Picture whose
 * bytes the test owns, and pass it to QuartzModel::render. Layer coordinates are unflipped, so a
 * layer's lowest y ends up in the image's last row. The later tests take a layer's picture from
 * soleContents, blend it with blendSourceOver and expect the pixels that renderRootLayer paints.
 * They also check that soleContents gives a null image once the layer shows anything but its
 * picture at one to one.
 */
#include "quartz/CALayer.h"
#include "quartz/LayerRenderer.h"
#include "quartz/QuartzModel.h"

#include <QImage>
#include <QPainter>

#include <functional>
#include <gtest/gtest.h>

using namespace quilvaron::quartz;

namespace {

// Layers never animate: what is rendered is what was set.
class LayerRenderingTest : public ::testing::Test {};

// A solid image of w x h pixels, kept alive by the caller.
struct Picture {
    // The pixels member is declared before image, so its buffer exists by the time the body wraps
    // it.
    Picture(int w, int h, QColor color) : pixels(w, h, QImage::Format_ARGB32_Premultiplied)
    {
        pixels.fill(color);
        // The provider points straight into the QImage's buffer and has no release callback. The
        // Picture must therefore outlive every drawing of the image, and later writes to pixels
        // reach the image as long as no other QImage shares the buffer.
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
    // The layer is given the image but not the Picture, so the caller has to keep the Picture in
    // scope until the last render.
    auto layer = CALayer::layer();
    layer->setFrame(CGRectMake(0, 0, width, height));
    layer->setContentsGravity(gravity);
    layer->setContentsScale(scale);
    layer->setContents(picture.image);
    return layer;
}

// Only full coverage counts: a pixel that antialiasing leaves at alpha 254 or less is reported as
// not opaque.
bool opaqueAt(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y).alpha() == 255;
}

} // namespace

TEST_F(LayerRenderingTest, CentredContentsShowAtTheirSizeInPointsOverTheContentsScale)
{
    Picture red(8, 4, Qt::red);
    const QImage shown = QuartzModel::render(*showing(red, 20, 10, kCAGravityCenter, 2.0));
    // The image has one pixel a point; the contents scale of 2 changes the size of the picture,
    // not that of the rendering.
    ASSERT_EQ(shown.size(), QSize(20, 10));
    // 8 x 4 pixels at scale 2 are 4 x 2 points in the middle: x 8..11, y 4..5.
    EXPECT_EQ(shown.pixelColor(8, 4), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(11, 5), QColor(Qt::red));
    // One pixel beyond each side in turn: left, right, above and below. A picture that is shifted
    // or one pixel too large fails here.
    EXPECT_EQ(shown.pixelColor(7, 4).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(12, 5).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(9, 3).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(9, 6).alpha(), 0);
}

TEST_F(LayerRenderingTest, ResizeGravityStretchesTheContentsOverTheBounds)
{
    // The picture has to grow five times in width and three times in height, so its proportions
    // are not kept. Opposite corners are enough to show that it reaches every edge.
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
    // The radius is half the height, so each rounded corner takes up a 10 x 10 square at its end
    // of the edge.
    layer->setCornerRadius(10);
    // The corners of the minimum-y edge: the bottom of an unflipped layer.
    layer->setMaskedCorners(kCALayerMinXMinYCorner | kCALayerMaxXMinYCorner);
    const QImage shown = QuartzModel::render(*layer);
    // The image counts rows downwards, so y 0 of the layer is row 19. The centre of pixel (0, 19)
    // lies 0.5 points from both edges, about 13.4 from the arc's centre at (10, 10), and so
    // outside the radius of 10.
    EXPECT_FALSE(opaqueAt(shown, 0, 19));
    EXPECT_FALSE(opaqueAt(shown, 39, 19));
    EXPECT_TRUE(opaqueAt(shown, 0, 0));
    EXPECT_TRUE(opaqueAt(shown, 39, 0));
    // The arcs end at x 10 and x 30, so the middle of the rounded edge stays filled.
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
        // The sublayer reaches 5 points past the layer on every side. The layer has no background
        // of its own, so an opaque pixel can only come from this fill.
        fill->setFrame(CGRectMake(-5, -5, 40, 40));
        fill->setBackgroundColor(CGColorCreateSRGB(1, 0, 0, 1));
        layer->addSublayer(fill);
        const QImage shown = QuartzModel::render(*layer);
        // The corner pixel's centre is about 16.3 points from the arc's centre at (12, 12),
        // outside the radius of 12. It is empty when the layer masks and filled when it does not.
        EXPECT_EQ(opaqueAt(shown, 0, 0), !masks) << "masksToBounds " << masks;
        EXPECT_TRUE(opaqueAt(shown, 15, 15));
    }
}

TEST_F(LayerRenderingTest, SublayersSitInTheirSuperlayersUnflippedCoordinates)
{
    auto root = CALayer::layer();
    root->setFrame(CGRectMake(0, 0, 10, 10));
    auto bottom = CALayer::layer();
    // Layer y 0 to 3 becomes image rows 7 to 9, so row 9 is blue and row 6 is the first one above
    // the strip.
    bottom->setFrame(CGRectMake(0, 0, 10, 3));
    bottom->setBackgroundColor(CGColorCreateSRGB(0, 0, 1, 1));
    root->addSublayer(bottom);
    auto hidden = CALayer::layer();
    // If it were shown, this strip would fill image rows 0 to 2; the empty pixel in row 0 proves
    // that it is left out.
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
    // The child is not removed from the first layer beforehand: adding it here has to take it out
    // of the old list as well.
    second->addSublayer(child);
    EXPECT_TRUE(first->sublayers().empty());
    EXPECT_EQ(second->sublayers().size(), 1u);
    // Its changes reach the new superlayer's host, also once the former one is gone.
    struct : CALayerHost {
        void layerTreeNeedsDisplay() override { ++changes; }
        int changes = 0;
    } host;
    // The host is set after the child was added, so the only change it may count is the setHidden
    // below.
    second->setHost(&host);
    first.reset();
    child->setHidden(true);
    EXPECT_EQ(host.changes, 1);
    // The host is declared after the layers and so is destroyed before them; the layer must let go
    // of it first.
    second->setHost(nullptr);
}

TEST_F(LayerRenderingTest, ALayerShowsWhatIsInItsCallersBytesWhenItIsDrawn)
{
    Picture picture(4, 4, Qt::red);
    const auto layer = showing(picture, 4, 4);
    // The fill comes after setContents and writes to the same buffer, because no other QImage
    // shares it. Yellow shows that the bytes are read when the layer is drawn.
    picture.pixels.fill(Qt::yellow);
    EXPECT_EQ(QuartzModel::render(*layer).pixelColor(2, 2), QColor(Qt::yellow));
}

TEST_F(LayerRenderingTest, CentredContentsKeepTheirPlaceWhenTheLayerIsTallerThanThePicture)
{
    Picture green(4, 2, Qt::green);
    // The picture is 2 points high in a layer of 8, which leaves 3 empty rows above and 3 below:
    // it takes rows 3 and 4.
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
    // Each pixel becomes a 2 x 2 block, so rows 0 and 1 are red and rows 2 and 3 blue. The
    // outermost rows are checked, away from the seam.
    const QImage shown = QuartzModel::render(*showing(picture, 4, 4));
    EXPECT_EQ(shown.pixelColor(1, 0), QColor(Qt::red));
    EXPECT_EQ(shown.pixelColor(1, 3), QColor(Qt::blue));
}

namespace {

// Pixels of every kind a blend meets: opaque, empty, translucent, nearly
// opaque or empty, and added light (colour without coverage).
const QRgb kPixels[] = {0xff000000, 0xffffffff, 0xff3080c0, 0x00000000, 0x80402010, 0x7f7f7f7f,
                        0x01010101, 0xfefefefe, 0xfe102030, 0x00102030, 0x40404040, 0xc0c00000};
// The side of the square test images: 12 entries give 144 pairs.
constexpr int kCount = int(std::size(kPixels));

// Every pixel of the table over every other, one pair a pixel.
QImage pairs(bool overFirst)
{
    // One image varies by column and the other by row, so pixel (x, y) of the two together is
    // entry x over entry y. The values are written raw, which keeps entries such as 0x00102030
    // that have colour but no alpha.
    QImage image(kCount, kCount, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < kCount; ++y)
        for (int x = 0; x < kCount; ++x)
            reinterpret_cast<QRgb*>(image.scanLine(y))[x] = overFirst ? kPixels[x] : kPixels[y];
    return image;
}

// What QPainter gives for the image drawn at 1:1 over the backdrop.
QImage paintedOver(const QImage& backdrop, const QImage& image)
{
    // The copy leaves the caller's backdrop unpainted. A new QPainter composes source over
    // destination, the rule that blendSourceOver is measured against.
    QImage into = backdrop.copy();
    QPainter painter(&into);
    painter.drawImage(0, 0, image);
    return into;
}

// The first pixel where two images differ, for the failure message.
std::string firstDifference(const QImage& a, const QImage& b)
{
    // The sizes come first because the loop reads both images at the coordinates of the first one.
    if (a.size() != b.size())
        return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("at %1,%2: %3 against %4")
                    .arg(x).arg(y).arg(a.pixel(x, y), 8, 16, QChar('0')).arg(b.pixel(x, y), 8, 16, QChar('0'))
                    .toStdString();
    return "none";
}

} // namespace

TEST_F(LayerRenderingTest, BlendingAnImageAtOneToOneGivesThePixelsAPainterGives)
{
    const QImage over = pairs(true), under = pairs(false);
    // A new QImage is not initialised, so the blend has to write every pixel of the rectangle for
    // the comparison to hold.
    QImage into(under.size(), QImage::Format_ARGB32_Premultiplied);
    blendSourceOver(under, over, into.rect(), into);
    const QImage painted = paintedOver(under, over);
    EXPECT_EQ(into, painted) << firstDifference(into, painted);
}

TEST_F(LayerRenderingTest, BlendingTouchesOnlyTheRectangleAskedFor)
{
    const QImage over = pairs(true), under = pairs(false);
    QImage into(under.size(), QImage::Format_ARGB32_Premultiplied);
    into.fill(Qt::magenta);
    // Covers x 2 to 5 and y 3 to 7. All other pixels have to keep the magenta, which shows a write
    // outside the rectangle.
    const QRect asked(2, 3, 4, 5);
    blendSourceOver(under, over, asked, into);
    const QImage painted = paintedOver(under, over);
    for (int y = 0; y < into.height(); ++y)
        for (int x = 0; x < into.width(); ++x)
            EXPECT_EQ(into.pixel(x, y), asked.contains(x, y) ? painted.pixel(x, y) : QColor(Qt::magenta).rgba())
                << x << "," << y;
}

TEST_F(LayerRenderingTest, ALayerThatShowsOnlyItsPictureAtOneToOneGivesItForBlending)
{
    struct Case {
        const char* what;
        CALayerContentsGravity gravity;
        CGFloat contentsScale;
        double scale;
        bool flipped;
    };
    const Case cases[] = {
        {"resize, unflipped", kCAGravityResize, 1, 1, false},
        {"resize, flipped", kCAGravityResize, 1, 1, true},
        {"centred at scale 2", kCAGravityCenter, 2, 2, false},
        {"centred, flipped, clipped", kCAGravityCenter, 1, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The picture has exactly as many pixels as the layer covers on the device: 10 x 4 points
        // at scale 2 make 20 x 8.
        const int w = int(10 * c.scale), h = int(4 * c.scale);
        Picture picture(w, h, Qt::transparent);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                reinterpret_cast<QRgb*>(picture.pixels.scanLine(y))[x] = kPixels[(x + 2 * y) % kCount];
        picture.pixels.setPixel(0, 0, 0xffff0000); // the top left stays the top left
        const auto layer = showing(picture, 10, 4, c.gravity, c.contentsScale);
        // The picture fills the bounds exactly, so clipping to them removes nothing and must not
        // stop soleContents from giving it.
        layer->setMasksToBounds(true);

        const QImage sole = soleContents(*layer, c.scale);
        ASSERT_FALSE(sole.isNull());
        // The table image is only 12 pixels wide. At scale 2 the copy is 20 wide, and QImage::copy
        // fills the columns past the table with transparent pixels.
        QImage backdrop = pairs(false).copy(0, 0, w, h);
        // With this ratio a painter on the backdrop works in points, so renderRootLayer draws the
        // 10 x 4 layer over all of its pixels.
        backdrop.setDevicePixelRatio(c.scale);
        QImage blended(backdrop.size(), QImage::Format_ARGB32_Premultiplied);
        blendSourceOver(backdrop, sole, blended.rect(), blended);

        QImage painted = backdrop.copy();
        {
            // The block ends the painter before its image is compared.
            QPainter painter(&painted);
            renderRootLayer(*layer, painter, 4, c.flipped);
        }
        blended.setDevicePixelRatio(c.scale);
        EXPECT_EQ(blended, painted) << firstDifference(blended, painted);
        // Red is not in the pixel table, so finding it here shows that the picture is upright
        // whether or not the case is flipped.
        EXPECT_EQ(blended.pixel(0, 0), 0xffff0000u);
    }
}

TEST_F(LayerRenderingTest, ALayerThatShowsMoreThanItsPictureAtOneToOneIsDrawnInFull)
{
    Picture picture(10, 4, Qt::red);
    // Half as wide as the layer, so resize gravity has to stretch it.
    Picture small(5, 4, Qt::red);
    struct Case {
        const char* what;
        std::function<void(CALayer&)> change;
        double scale;
    };
    const Case cases[] = {
        {"a sublayer", [](CALayer& l) { l.addSublayer(CALayer::layer()); }, 1},
        {"a background", [](CALayer& l) { l.setBackgroundColor(CGColorCreateSRGB(0, 0, 1, 1)); }, 1},
        {"rounded corners", [](CALayer& l) { l.setCornerRadius(2); }, 1},
        {"hidden", [](CALayer& l) { l.setHidden(true); }, 1},
        {"moved off the origin", [](CALayer& l) { l.setFrame(CGRectMake(1, 0, 10, 4)); }, 1},
        {"another scale", [](CALayer&) {}, 2},
        {"centred at another contents scale", [](CALayer& l) {
             // At contents scale 2 the 10 x 4 pixels shrink to 5 x 2 points and no longer match
             // the device pixels one to one.
             l.setContentsGravity(kCAGravityCenter);
             l.setContentsScale(2);
         }, 1},
        {"stretched", [&](CALayer& l) { l.setContents(small.image); }, 1},
        {"no contents", [](CALayer& l) { l.setContents(nullptr); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new layer that passes the check below, so the null image
        // afterwards is due to that one change.
        const auto layer = showing(picture, 10, 4);
        ASSERT_FALSE(soleContents(*layer, 1).isNull());
        c.change(*layer);
        EXPECT_TRUE(soleContents(*layer, c.scale).isNull());
    }
}
