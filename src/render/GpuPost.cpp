/*
 * Runs a bloom effect over a QImage on the shared GPU device and writes the result back into the
 * same image. apply() prepares sized textures, then shared resources, then pipelines, because the
 * bindings refer to the textures, sampler and uniform buffer made before them. run() uploads the
 * picture, draws the passes in order, the later ones sampling what earlier ones rendered, and
 * reads the last target back. A failure while preparing sets a flag that turns later calls into
 * no-ops and leaves the picture as it came.
 */
#include "GpuPost.h"

#include "BloomLayout.h"
#include "GpuContext.h"
#include "GpuImage.h"
#include "GpuResources.h"

#include <QImage>

#include <array>
#include <vector>

namespace quilvaron {
namespace {

constexpr quint32 SlotBytes = sizeof(bloom::Uniforms);

using gpu::release;

// The pipelines: the two blur passes share one.
enum Pipeline { BrightPipeline, BlurPipeline, RaysPipeline, CompositePipeline, PipelineCount };

} // namespace

// Owns the GPU objects through raw pointers. They are released in the destructor's body, before
// the device member gives up its share of the device they were made from.
struct GpuPost::Private {
    std::shared_ptr<QRhi> device;
    // No image has this size, so the first buildSizedResources() always builds.
    QSize fullSize{-1, -1};
    QSize smallSize{-1, -1};
    // Set by apply() and not cleared again, so a failed object stays idle instead of retrying on
    // every frame.
    bool failed = false;
    QRhiTexture* sourceTexture = nullptr;
    QRhiTexture* brightTexture = nullptr;
    QRhiTexture* firstBlurTexture = nullptr;
    QRhiTexture* secondBlurTexture = nullptr;
    QRhiTexture* raysTexture = nullptr;
    QRhiTexture* outputTexture = nullptr;
    std::array<QRhiTextureRenderTarget*, bloom::PassCount> renderTargets{};
    std::array<QRhiRenderPassDescriptor*, bloom::PassCount> passDescriptors{};
    QRhiSampler* sampler = nullptr;
    QRhiBuffer* uniformBuffer = nullptr;
    quint32 slotStride = 0;
    std::array<QRhiShaderResourceBindings*, bloom::PassCount> bindings{};
    std::array<QRhiGraphicsPipeline*, PipelineCount> pipelines{};
    // Reused from call to call.
    QImage upload;
    QRhiReadbackResult readback;

    ~Private()
    {
        releaseSizedResources();
        release(sampler);
        release(uniformBuffer);
    }

    void releaseSizedResources()
    {
        // Users go before what they use: pipelines refer to bindings and pass descriptors,
        // bindings and render targets to textures. The pipelines go too, although they hold no
        // size, because they are made with these bindings. buildPipelines() takes a null pointer
        // as its sign to build, so release() has to leave null behind.
        release(pipelines);
        release(bindings);
        release(renderTargets);
        release(passDescriptors);
        release(sourceTexture);
        release(brightTexture);
        release(firstBlurTexture);
        release(secondBlurTexture);
        release(raysTexture);
        release(outputTexture);
    }

    QRhiTexture* passTarget(int pass) const
    {
        // The entries have to follow the order of the pass numbers in bloom, as the loops index by
        // pass.
        const std::array<QRhiTexture*, bloom::PassCount> targets{brightTexture, firstBlurTexture, secondBlurTexture,
                                                                 raysTexture, outputTexture};
        return targets[pass];
    }

    bool buildSizedResources(QSize size);
    bool buildSharedResources();
    bool buildPipelines();
    void run(QImage& image, const RenderStyle::Bloom& style);
};

bool GpuPost::Private::buildSizedResources(QSize size)
{
    if (size == fullSize)
        return true;
    releaseSizedResources();
    // Recorded before anything is built. After a failure midway the size would already match, so
    // it is the failed flag that keeps a half-built set from being used.
    fullSize = size;
    smallSize = bloom::smallSize(size);

    const auto texture = [this](QSize pixels, QRhiTexture::Flags flags) {
        QRhiTexture* made = device->newTexture(QRhiTexture::RGBA8, pixels, 1, flags);
        return GpuContext::build(made) ? made : (delete made, nullptr);
    };
    // The chain stops at the first texture that fails; those already made sit in their members and
    // are released with the rest. The source is only uploaded to and sampled, so it is no render
    // target, while the output needs the transfer flag to be read back.
    if (!(sourceTexture = texture(fullSize, {})) || !(brightTexture = texture(smallSize, QRhiTexture::RenderTarget))
        || !(firstBlurTexture = texture(smallSize, QRhiTexture::RenderTarget))
        || !(secondBlurTexture = texture(smallSize, QRhiTexture::RenderTarget))
        || !(raysTexture = texture(smallSize, QRhiTexture::RenderTarget))
        || !(outputTexture = texture(fullSize, QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource)))
        return false;

    for (int pass = 0; pass < bloom::PassCount; ++pass) {
        if (!gpu::buildRenderTarget(*device, passTarget(pass), renderTargets[pass], passDescriptors[pass]))
            return false;
    }
    return true;
}

// Nothing here depends on the picture's size, so these objects survive a resize.
bool GpuPost::Private::buildSharedResources()
{
    if (!sampler) {
        sampler = gpu::buildLinearSampler(*device);
        if (!sampler)
            return false;
    }
    if (!uniformBuffer) {
        // Offsets into a uniform buffer must be multiples of the device's alignment. With an
        // alignment of 256, a block of 80 bytes would take up 256, and pass 2 would start at 512.
        slotStride = device->ubufAligned(SlotBytes);
        uniformBuffer = device->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, bloom::PassCount * slotStride);
        if (!GpuContext::build(uniformBuffer))
            return false;
    }
    return true;
}

bool GpuPost::Private::buildPipelines()
{
    if (pipelines[BrightPipeline])
        return true;

    // With the wrong variant each pass would turn the rows over: the rays, two passes deep, would
    // reach the composite upright, but the blur, three deep, upside down against the source.
    const QString vertexPath = GpuContext::fullscreenPassFlipsRows(*device)
        ? QStringLiteral(":/shaders/fullscreen-flipped.vert.qsb")
        : QStringLiteral(":/shaders/fullscreen.vert.qsb");
    const QShader vertexShader = GpuContext::loadShader(vertexPath);
    const std::array<QShader, PipelineCount> fragmentShaders{
        GpuContext::loadShader(QStringLiteral(":/shaders/bright.frag.qsb")),
        GpuContext::loadShader(QStringLiteral(":/shaders/blur.frag.qsb")),
        GpuContext::loadShader(QStringLiteral(":/shaders/rays.frag.qsb")),
        GpuContext::loadShader(QStringLiteral(":/shaders/composite.frag.qsb")),
    };
    bool valid = vertexShader.isValid();
    for (const QShader& shader : fragmentShaders)
        valid = valid && shader.isValid();
    if (!valid) {
        qWarning("quilvaron: bloom shaders missing; drawing without it");
        return false;
    }

    using Binding = QRhiShaderResourceBinding;
    const auto slot = [this](int pass) {
        return Binding::uniformBuffer(0, Binding::FragmentStage, uniformBuffer, quint32(pass) * slotStride, SlotBytes);
    };
    const auto input = [this](int binding, QRhiTexture* texture) {
        return Binding::sampledTexture(binding, Binding::FragmentStage, texture, sampler);
    };
    // The bright texture feeds both the blur pair and the rays, and the composite joins their
    // results with the untouched source. No pass samples the texture it draws into.
    const std::array<std::vector<Binding>, bloom::PassCount> passBindings{{
        {slot(bloom::Bright), input(1, sourceTexture)},
        {slot(bloom::HorizontalBlur), input(1, brightTexture)},
        {slot(bloom::VerticalBlur), input(1, firstBlurTexture)},
        {slot(bloom::Rays), input(1, brightTexture)},
        {slot(bloom::Composite), input(1, sourceTexture), input(2, secondBlurTexture), input(3, raysTexture)},
    }};
    for (int pass = 0; pass < bloom::PassCount; ++pass) {
        bindings[pass] = device->newShaderResourceBindings();
        bindings[pass]->setBindings(passBindings[pass].cbegin(), passBindings[pass].cend());
        if (!GpuContext::build(bindings[pass]))
            return false;
    }

    // Each pipeline is made with its first pass's bindings and target.
    const std::array<int, PipelineCount> firstPass{bloom::Bright, bloom::HorizontalBlur, bloom::Rays,
                                                   bloom::Composite};
    for (int which = 0; which < PipelineCount; ++which) {
        QRhiGraphicsPipeline* pipeline = device->newGraphicsPipeline();
        // Stored before it is built, so that a pipeline whose creation fails is still released
        // with the others.
        pipelines[which] = pipeline;
        pipeline->setTopology(QRhiGraphicsPipeline::Triangles);
        pipeline->setCullMode(QRhiGraphicsPipeline::None);
        pipeline->setShaderStages(
            {{QRhiShaderStage::Vertex, vertexShader}, {QRhiShaderStage::Fragment, fragmentShaders[which]}});
        // The blur pipeline also serves the vertical pass. That works because both passes bind the
        // same kinds of resources at the same places and draw into targets of the same format; a
        // change to one pass's bindings has to be made to the other's.
        pipeline->setShaderResourceBindings(bindings[firstPass[which]]);
        pipeline->setRenderPassDescriptor(passDescriptors[firstPass[which]]);
        if (!GpuContext::build(pipeline))
            return false;
    }
    return true;
}

void GpuPost::Private::run(QImage& image, const RenderStyle::Bloom& style)
{
    QRhiCommandBuffer* commands = nullptr;
    // A frame that cannot begin leaves the image as it is and does not set the failed flag, so the
    // next call tries again.
    if (device->beginOffscreenFrame(&commands) != QRhi::FrameOpSuccess)
        return;

    QRhiResourceUpdateBatch* updates = device->nextResourceUpdateBatch();
    copyForUpload(image, upload);
    updates->uploadTexture(sourceTexture, upload);
    const auto passValues = bloom::passUniforms(fullSize, smallSize, style);
    // Each pass has its own slot, so all the values can be written before the first draw without
    // one pass overwriting another's.
    for (int pass = 0; pass < bloom::PassCount; ++pass)
        updates->updateDynamicBuffer(uniformBuffer, quint32(pass) * slotStride, SlotBytes, &passValues[pass]);

    const std::array<Pipeline, bloom::PassCount> pipelineOf{BrightPipeline, BlurPipeline, BlurPipeline,
                                                            RaysPipeline, CompositePipeline};
    for (int pass = 0; pass < bloom::PassCount; ++pass) {
        const QSize size = passTarget(pass)->pixelSize();
        // The batch goes in with the first pass, so the upload and all uniforms are in place
        // before anything is drawn; a batch can be submitted only once.
        commands->beginPass(renderTargets[pass], QColor(0, 0, 0, 0), {1.0f, 0}, pass == 0 ? updates : nullptr);
        commands->setGraphicsPipeline(pipelines[pipelineOf[pass]]);
        commands->setViewport({0, 0, float(size.width()), float(size.height())});
        commands->setShaderResources(bindings[pass]);
        // No vertex buffer is bound, so the vertex shader has to produce the three corners by
        // itself.
        commands->draw(3);
        commands->endPass();
    }

    gpu::endFrameReadingBack(*device, commands, outputTexture, readback);

    // Checked before the image is touched, so a failed read-back leaves the caller's picture
    // intact.
    if (readback.pixelSize != image.size() || readback.data.isEmpty())
        return;
    // The result is premultiplied ARGB32 whatever format came in, which also lets copyReadback()
    // take its direct path. The new image is uninitialised until that call fills it.
    if (image.format() != QImage::Format_ARGB32_Premultiplied) {
        QImage converted(image.size(), QImage::Format_ARGB32_Premultiplied);
        converted.setDevicePixelRatio(image.devicePixelRatio());
        image = converted;
    }
    copyReadback(readback.data, readback.pixelSize, image);
}

GpuPost::GpuPost()
    : d(std::make_unique<Private>())
{
}

GpuPost::~GpuPost() = default;

bool GpuPost::isAvailable()
{
    return GpuContext::isAvailable();
}

void GpuPost::apply(QImage& image, const RenderStyle::Bloom& bloom)
{
    if (!bloom.enabled || d->failed || image.isNull() || image.width() < bloom::MinSide
        || image.height() < bloom::MinSide)
        return;
    if (!d->device) {
        // Acquired on the first call that has work to do, then held for the life of this object,
        // which keeps the shared device alive for other users too.
        d->device = GpuContext::acquire();
        if (!d->device) {
            d->failed = true;
            return;
        }
    }
    if (!d->buildSizedResources(image.size()) || !d->buildSharedResources() || !d->buildPipelines()) {
        d->failed = true;
        return;
    }
    d->run(image, bloom);
}

} // namespace quilvaron
