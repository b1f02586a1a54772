// The baked shader packs: present, with every variant, and with the uniform
// layouts the C++ side writes. A layout slip here draws garbage silently.
#include "BloomLayout.h"
#include "Rhi.h"
#include "StrandLayout.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <string>

using namespace quilvaron;

namespace {

// A file that cannot be opened gives a default-constructed QShader, whose isValid() is false, so
// the tests assert validity before they read the description.
QShader packAt(const char* name)
{
    QFile file(QStringLiteral(":/shaders/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QShader::fromSerialized(file.readAll());
}

// Keying by name makes the comparison independent of the order in which reflection lists the
// members. Comparing whole maps then fails on an absent, extra or renamed member as well as on a
// moved one.
std::map<std::string, int> memberOffsets(const QShaderDescription::UniformBlock& block)
{
    std::map<std::string, int> offsets;
    for (const auto& member : block.members)
        offsets[member.name.toStdString()] = member.offset;
    return offsets;
}

const char* const allPacks[] = {"strands.vert.qsb", "strands.frag.qsb", "fullscreen.vert.qsb",
                                "fullscreen-flipped.vert.qsb", "bright.frag.qsb", "blur.frag.qsb",
                                "rays.frag.qsb", "composite.frag.qsb"};

} // namespace

TEST(ShaderPacks, EveryPackHoldsEveryVariant)
{
    // The lookup needs the exact source, version and flags, so GLSL ES 100 is a separate key from
    // the desktop GLSL ones. A key the pack lacks returns empty shader code, which is what the
    // loop below detects.
    const QShaderKey variants[] = {
        {QShader::SpirvShader, QShaderVersion(100)},
        {QShader::GlslShader, QShaderVersion(100, QShaderVersion::GlslEs)},
        {QShader::GlslShader, QShaderVersion(120)},
        {QShader::GlslShader, QShaderVersion(150)},
        {QShader::MslShader, QShaderVersion(12)},
    };
    for (const char* name : allPacks) {
        const QShader pack = packAt(name);
        // The assertion ends the whole test at the first unreadable pack, while the expectation
        // inside the inner loop lets one run list several absent variants.
        ASSERT_TRUE(pack.isValid()) << name;
        for (const QShaderKey& key : variants)
            EXPECT_FALSE(pack.shader(key).shader().isEmpty()) << name << " lacks " << int(key.source()) << " "
                                                    << key.sourceVersion().version();
    }
}

TEST(ShaderPacks, TheStrandBlockMatchesTheBytesWritten)
{
    const QShader pack = packAt("strands.vert.qsb");
    ASSERT_TRUE(pack.isValid());
    const auto blocks = pack.description().uniformBlocks();
    ASSERT_EQ(blocks.size(), 1);
    EXPECT_EQ(blocks[0].blockName, "Block");
    EXPECT_EQ(blocks[0].binding, 0);
    // Sizes must be equal here, not merely large enough, so padding added at the end of either
    // side also fails.
    EXPECT_EQ(blocks[0].size, int(sizeof(strands::Uniforms)));

    using U = strands::Uniforms;
    const std::map<std::string, int> expected{
        {"mvp", offsetof(U, mvp)},           {"colorA", offsetof(U, colorA)},
        {"colorB", offsetof(U, colorB)},     {"aspect", offsetof(U, aspect)},
        {"time", offsetof(U, time)},         {"radius", offsetof(U, radius)},
        {"thickness", offsetof(U, thickness)}, {"twists", offsetof(U, twists)},
        {"opacity", offsetof(U, opacity)},   {"strandCount", offsetof(U, strandCount)},
        {"audioGain", offsetof(U, audioGain)},
    };
    EXPECT_EQ(memberOffsets(blocks[0]), expected);
    // And the table's own numbers.
    EXPECT_EQ(expected.at("colorA"), 64);
    // The map above follows the struct, so these literals catch the struct and shader moving
    // together. The 4x4 float matrix takes 64 bytes, the two four-float colours bring the total to
    // 96, and eight floats follow: the last starts at 96 + 7 * 4 = 124.
    EXPECT_EQ(expected.at("aspect"), 96);
    EXPECT_EQ(expected.at("audioGain"), 124);

    const auto samplers = pack.description().combinedImageSamplers();
    ASSERT_EQ(samplers.size(), 1);
    // The texture takes binding 1 because the uniform block already holds binding 0.
    EXPECT_EQ(samplers[0].binding, 1);

    // Four inputs at locations 0..3, as the vertex layout feeds them.
    const auto inputs = pack.description().inputVariables();
    std::map<std::string, int> locations;
    for (const auto& input : inputs)
        locations[input.name.toStdString()] = input.location;
    EXPECT_EQ(locations, (std::map<std::string, int>{{"position", 0}, {"previous", 1}, {"next", 2}, {"direction", 3}}));
}

TEST(ShaderPacks, TheBloomBlockMatchesTheBytesWrittenInEveryPass)
{
    using U = bloom::Uniforms;
    // Each pass is compared with this full set of nine members, so a pass has to declare the whole
    // block even for values it does not read.
    const std::map<std::string, int> expected{
        {"texelSize", offsetof(U, texelSize)},   {"threshold", offsetof(U, threshold)},
        {"knee", offsetof(U, knee)},             {"intensity", offsetof(U, intensity)},
        {"direction", offsetof(U, direction)},   {"dispersion", offsetof(U, dispersion)},
        {"radialBlur", offsetof(U, radialBlur)}, {"rayLength", offsetof(U, rayLength)},
        {"rayDecay", offsetof(U, rayDecay)},
    };
    const struct {
        const char* name;
        std::vector<int> textures;
    } passes[] = {{"bright.frag.qsb", {1}}, {"blur.frag.qsb", {1}}, {"rays.frag.qsb", {1}},
                  {"composite.frag.qsb", {1, 2, 3}}};
    for (const auto& pass : passes) {
        const QShader pack = packAt(pass.name);
        ASSERT_TRUE(pack.isValid()) << pass.name;
        const auto blocks = pack.description().uniformBlocks();
        ASSERT_EQ(blocks.size(), 1) << pass.name;
        EXPECT_EQ(blocks[0].binding, 0) << pass.name;
        // The shader's block may be smaller than the struct, for instance when the struct ends in
        // padding. It must not be larger, or the shader would read past the bytes of one struct.
        EXPECT_LE(blocks[0].size, int(sizeof(U))) << pass.name;
        EXPECT_EQ(memberOffsets(blocks[0]), expected) << pass.name;
        std::vector<int> bindings;
        for (const auto& sampler : pack.description().combinedImageSamplers())
            bindings.push_back(sampler.binding);
        // Sorting removes any dependence on reflection order, so the composite pass compares as 1,
        // 2, 3.
        std::sort(bindings.begin(), bindings.end());
        EXPECT_EQ(bindings, pass.textures) << pass.name;
    }
}
