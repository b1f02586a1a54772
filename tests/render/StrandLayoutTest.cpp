/*
 * Checks the bytes and numbers prepared for the strand shaders without needing a graphics device.
 * Vertex data is copied back into a local struct, uniform values are read by byte offset, and the
 * audio texture is read texel by texel. The cases pin how out-of-range requests are clamped, how
 * neighbouring points are stored, and how style and frame values combine into uniforms and the
 * matrix.
 */
#include "FrameState.h"
#include "Palette.h"
#include "RenderStyle.h"
#include "StrandLayout.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace quilvaron;

namespace {

// Ten floats make 40 bytes, and the assertion below ties that to the stride. Each point is written
// twice, which gives the 80 bytes per point expected in the count test.
struct Vertex {
    float position[3];
    float previous[3];
    float next[3];
    float direction;
};
static_assert(sizeof(Vertex) == strands::VertexStride);

// Copying avoids reading floats through a cast byte pointer. The integer division drops an
// incomplete vertex at the end, so callers check the count first.
std::vector<Vertex> verticesOf(const QByteArray& bytes)
{
    std::vector<Vertex> vertices(bytes.size() / sizeof(Vertex));
    std::memcpy(vertices.data(), bytes.constData(), vertices.size() * sizeof(Vertex));
    return vertices;
}

// Reading by byte offset tests where a value lies in the block, which access through the member's
// name would not show. The offset must leave room for four bytes.
float floatAt(const strands::Uniforms& block, int offset)
{
    float value;
    std::memcpy(&value, reinterpret_cast<const char*>(&block) + offset, sizeof value);
    return value;
}

} // namespace

TEST(StrandLayout, InstanceAndPointCountsAreClamped)
{
    const struct {
        int requested;
        int instances;
        // Instances are held to 1..4096 and points to 2..4096, since a line needs two ends. A
        // request for 0 therefore gives one instance and two points, or 160 bytes.
        int points;
    } cases[] = {{-3, 1, 2}, {0, 1, 2}, {1, 1, 2}, {2, 2, 2}, {200, 200, 200},
                 {4096, 4096, 4096}, {5000, 4096, 4096}, {10000, 4096, 4096}};
    for (const auto& c : cases) {
        EXPECT_EQ(strands::instanceCount(c.requested), c.instances) << c.requested;
        EXPECT_EQ(strands::pointCount(c.requested), c.points) << c.requested;
        EXPECT_EQ(strands::vertexBytes(c.requested).size(), 80 * c.points) << c.requested;
    }
}

TEST(StrandLayout, OnePointBuildsTheTwoEndsEachWrittenTwice)
{
    const auto vertices = verticesOf(strands::vertexBytes(1));
    ASSERT_EQ(vertices.size(), 4u);
    const float xs[] = {-1, -1, 1, 1};
    // The two copies of a point differ only in this sign, which lets them be told apart as the two
    // sides of the ribbon.
    const float directions[] = {1, -1, 1, -1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i].position[0], xs[i]) << i;
        EXPECT_EQ(vertices[i].direction, directions[i]) << i;
        // With two points, the first is its own previous and the last is its own next. Every
        // vertex therefore has previous -1 and next 1.
        EXPECT_EQ(vertices[i].previous[0], -1.0f) << i;
        EXPECT_EQ(vertices[i].next[0], 1.0f) << i;
        for (int axis = 1; axis < 3; ++axis) {
            EXPECT_EQ(vertices[i].position[axis], 0.0f);
            EXPECT_EQ(vertices[i].previous[axis], 0.0f);
            EXPECT_EQ(vertices[i].next[axis], 0.0f);
        }
    }
}

TEST(StrandLayout, InnerPointsLookBackAndAheadAndTheEndsClampToThemselves)
{
    const auto vertices = verticesOf(strands::vertexBytes(5)); // x = -1, -0.5, 0, 0.5, 1
    ASSERT_EQ(vertices.size(), 10u);
    const float xs[] = {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f};
    for (int point = 0; point < 5; ++point) {
        for (int copy = 0; copy < 2; ++copy) {
            const Vertex& v = vertices[2 * point + copy];
            EXPECT_FLOAT_EQ(v.position[0], xs[point]);
            // At point 0 the index -1 becomes 0, and on the line below index 5 becomes 4 at the
            // last point, so the ends repeat their own position.
            EXPECT_FLOAT_EQ(v.previous[0], xs[std::max(point - 1, 0)]);
            EXPECT_FLOAT_EQ(v.next[0], xs[std::min(point + 1, 4)]);
        }
    }
}

TEST(StrandLayout, TheAudioTextureSpreadsTheBandsOverItsTexels)
{
    FrameState frame;
    QImage texels;

    frame.bandCount = 2;
    frame.levels[0] = 0.0f;
    frame.levels[1] = 1.0f;
    strands::fillAudioTexture(frame, texels);
    ASSERT_EQ(texels.size(), QSize(256, 1));
    ASSERT_EQ(texels.format(), QImage::Format_Grayscale8);
    const uchar* line = texels.constScanLine(0);
    EXPECT_EQ(line[0], 0);
    EXPECT_EQ(line[255], 255);
    EXPECT_EQ(line[128], int(128.0 / 255.0 * 255.0)); // halfway, interpolated
    // Levels rise from band 0 to band 1, so no texel may be darker than the one before it.
    for (int i = 1; i < 256; ++i)
        EXPECT_GE(line[i], line[i - 1]) << i;
}

TEST(StrandLayout, TheAudioTextureEdgeCases)
{
    // Levels become bytes by truncation, not rounding: 0.5 * 255 = 127.5 gives 127, and 0.25 * 255
    // = 63.75 gives 63.
    const struct {
        const char* name;
        int bandCount;
        float low;
        float high;
        int first;
        int last;
    } cases[] = {
        // One band fills the whole texture with band 0 (band 1 plays no part).
        {"one band", 1, 0.5f, 1.0f, 127, 127},
        // Zero or negative counts behave like one band.
        {"no bands", 0, 0.25f, 1.0f, 63, 63},
        // Levels outside 0..1 clamp.
        {"above 1", 28, 3.0f, 3.0f, 255, 255},
        {"below 0", 28, -2.0f, -2.0f, 0, 0},
    };
    for (const auto& c : cases) {
        FrameState frame;
        frame.bandCount = c.bandCount;
        // Every band gets the high level before band 0 gets the low one. In the single-band cases
        // a leak from band 1 would therefore brighten the last texel.
        for (float& level : frame.levels)
            level = c.high;
        frame.levels[0] = c.low;
        QImage texels;
        strands::fillAudioTexture(frame, texels);
        EXPECT_EQ(texels.constScanLine(0)[0], c.first) << c.name;
        EXPECT_EQ(texels.constScanLine(0)[255], c.last) << c.name;
    }

    // Forty bands read only the first 32: texel 255 is band 31.
    FrameState frame;
    frame.bandCount = 40;
    frame.levels[31] = 0.8f;
    QImage texels;
    strands::fillAudioTexture(frame, texels);
    EXPECT_EQ(texels.constScanLine(0)[255], int(0.8f * 255.0));
}

TEST(StrandLayout, TheAudioTextureIsReusedWhenItFits)
{
    FrameState frame;
    QImage texels;
    strands::fillAudioTexture(frame, texels);
    // constBits() is used because bits() could detach the image and change the address by itself.
    // An equal address after the second fill shows that the buffer was kept.
    const uchar* before = texels.constBits();
    frame.levels[3] = 0.5f;
    strands::fillAudioTexture(frame, texels);
    EXPECT_EQ(texels.constBits(), before);
}

TEST(StrandLayout, TheUniformBlockHoldsTheTableAtItsOffsets)
{
    RenderStyle style;
    // The palette goes in first so that it cannot overwrite the values set below. The colour
    // checks read the style back and do not depend on the palette's actual colours.
    Palette::applyTo(style, QStringLiteral("ember"), Qt::black);
    style.strands.radius = 0.2;
    style.strands.fill = 3.0;
    style.strands.thicknessPt = 0.8;
    style.strands.twists = 1.5;
    style.strands.opacity = 0.5;
    style.strands.audioGain = 0.75;
    style.strands.spinRate = 2.0;
    FrameState frame;
    frame.presence = 1.0f;

    // The inputs give easily traced results: aspect 200 / 40 = 5, time 1.25 * 2.0 = 2.5, thickness
    // 2 * 2 * 0.8 / 40 = 0.08, and half depth 0.22 * 3 * 0.5 = 0.33.
    const auto block = strands::uniforms(frame, style, QSize(200, 40), 2.0, 1.25, 64, QMatrix4x4());
    EXPECT_FLOAT_EQ(floatAt(block, 64), float(style.bottomColor.redF()));
    EXPECT_FLOAT_EQ(floatAt(block, 68), float(style.bottomColor.greenF()));
    EXPECT_FLOAT_EQ(floatAt(block, 72), float(style.bottomColor.blueF()));
    // The fourth float of each colour carries another value: the rainbow switch at 64 + 12 = 76
    // and the half depth at 80 + 12 = 92.
    EXPECT_EQ(floatAt(block, 76), 0.0f) << "no rainbow";
    EXPECT_FLOAT_EQ(floatAt(block, 80), float(style.topColor.redF()));
    EXPECT_FLOAT_EQ(floatAt(block, 92), float((0.2 + 0.02) * 3.0 * 0.5)) << "half depth";
    EXPECT_FLOAT_EQ(floatAt(block, 96), 5.0f) << "aspect";
    EXPECT_FLOAT_EQ(floatAt(block, 100), 2.5f) << "time";
    EXPECT_FLOAT_EQ(floatAt(block, 104), 0.2f) << "radius";
    EXPECT_FLOAT_EQ(floatAt(block, 108), float(2.0 * 2.0 * 0.8 / 40.0)) << "thickness";
    EXPECT_FLOAT_EQ(floatAt(block, 112), 1.5f) << "twists";
    EXPECT_FLOAT_EQ(floatAt(block, 116), 0.5f) << "opacity";
    EXPECT_EQ(floatAt(block, 120), 64.0f) << "strand count";
    EXPECT_FLOAT_EQ(floatAt(block, 124), 0.75f) << "audio gain";

    style.rainbow = true;
    // This radius would make the half depth (-0.5 + 0.02) * 3 * 0.5 = -0.72, so the result shows
    // the lower limit at work.
    style.strands.radius = -0.5;
    const auto rainbow = strands::uniforms(frame, style, QSize(200, 40), 2.0, 0.0, 1, QMatrix4x4());
    EXPECT_EQ(floatAt(rainbow, 76), 1.0f);
    EXPECT_FLOAT_EQ(floatAt(rainbow, 92), 0.0001f) << "the half depth never reaches 0";
}

TEST(StrandLayout, OpacityFollowsPresenceFromTheIdleOpacity)
{
    RenderStyle style;
    style.strands.opacity = 0.8;
    // Presence is clamped to 0..1, then blends from the idle opacity to 1, and the style's opacity
    // multiplies the result. Presence 3 therefore gives 0.8, the same as presence 1.
    const struct {
        float presence;
        double expected;
    } cases[] = {{0.0f, style.idleOpacity * 0.8}, {1.0f, 0.8}, {0.5f, (style.idleOpacity + (1 - style.idleOpacity) * 0.5) * 0.8},
                 {-1.0f, style.idleOpacity * 0.8}, {3.0f, 0.8}};
    for (const auto& c : cases) {
        FrameState frame;
        frame.presence = c.presence;
        EXPECT_FLOAT_EQ(strands::uniforms(frame, style, QSize(10, 10), 1.0, 0.0, 1, QMatrix4x4()).opacity,
                        float(c.expected))
            << c.presence;
    }
}

TEST(StrandLayout, TheMatrixScalesThenTiltsThenFlipsThenCorrects)
{
    RenderStyle style;
    style.strands.fill = 2.0;
    style.strands.tiltDegrees = 30.0;
    const double t = 30.0 * M_PI / 180.0;

    const QMatrix4x4 plain = strands::modelViewProjection(QMatrix4x4(), style);
    const QVector3D alongX = plain.map(QVector3D(1, 0, 0));
    // The x axis is scaled by a fixed 0.95, leaving a margin at both ends, and fill affects y. The
    // tilt turns about x, so this point stays on its axis.
    EXPECT_NEAR(alongX.x(), 0.95, 1e-6);
    EXPECT_NEAR(alongX.y(), 0.0, 1e-6);
    const QVector3D alongY = plain.map(QVector3D(0, 1, 0));
    // Fill stretches y to 2, the 30 degree tilt gives y = 1.732 and z = 1, and the flip then
    // negates y only.
    EXPECT_NEAR(alongY.y(), -2.0 * std::cos(t), 1e-6) << "tilted, then flipped";
    EXPECT_NEAR(alongY.z(), 2.0 * std::sin(t), 1e-6);

    // The backend's correction comes last, on the left.
    QMatrix4x4 correction;
    correction.translate(0, 0, 0.5f);
    // Applied last, the shift adds exactly 0.5 to z. Applied first, it would pass through the
    // scale and tilt with the point.
    const QVector3D corrected = strands::modelViewProjection(correction, style).map(QVector3D(0, 1, 0));
    EXPECT_NEAR(corrected.z(), 2.0 * std::sin(t) + 0.5, 1e-6);

    const auto block = strands::uniforms(FrameState(), style, QSize(10, 10), 1.0, 0.0, 1, QMatrix4x4());
    EXPECT_EQ(std::memcmp(block.mvp, plain.constData(), sizeof block.mvp), 0) << "column-major, as std140 wants";
}
