/*
 * Draws a look as instanced triangle strips on an offscreen GPU texture and copies the pixels back
 * into a QImage. Each render call passes through the build steps in a fixed order (geometry,
 * size-dependent targets, shared resources, pipeline), and each step returns early when what it
 * made earlier still fits. Only then does draw record the frame, using the buffers, textures and
 * pipeline kept in Private. A failed build step or a missing device sets a flag that makes later
 * render calls return at once.
 */
#include "StrandRenderer.h"

#include "FrameState.h"
#include "GpuContext.h"
#include "GpuImage.h"
#include "GpuResources.h"
#include "RenderStyle.h"
#include "StrandLayout.h"

#include <QElapsedTimer>
#include <QImage>

namespace quilvaron {
namespace {

// Sizes both the uniform buffer and the upload in draw, so the two agree when the struct changes.
constexpr quint32 UniformBytes = sizeof(strands::Uniforms);

using gpu::release;

} // namespace

struct StrandRenderer::Private {
    std::shared_ptr<QRhi> device;
    QRhiTexture* colourTexture = nullptr;
    QRhiTextureRenderTarget* renderTarget = nullptr;
    QRhiRenderPassDescriptor* passDescriptor = nullptr;
    QRhiBuffer* vertexBuffer = nullptr;
    QRhiBuffer* uniformBuffer = nullptr;
    QRhiTexture* audioTexture = nullptr;
    QRhiSampler* sampler = nullptr;
    QRhiShaderResourceBindings* bindings = nullptr;
    QRhiGraphicsPipeline* pipeline = nullptr;
    // Starts at a size no target can have, since render rejects empty targets, so the first
    // buildTargets call does build.
    QSize builtSize{-1, -1};
    int builtPoints = 0;
    int vertexCount = 0;
    bool verticesUploaded = false;
    // Set by render and not cleared by reset.
    bool failed = false;
    QElapsedTimer animationTimer;
    // Any value from 0 up replaces the clock, so 0 freezes the look at its start; negative means
    // the clock runs.
    double fixedTime = -1.0;
    // Filled by buildGeometry and uploaded by the next draw that manages to begin a frame.
    QByteArray vertexBytes;
    // Reused from frame to frame.
    QImage audioTexels;
    QRhiReadbackResult readback;

    // This body runs before the members are destroyed, so device still keeps the QRhi alive while
    // its resources are released. The pipeline goes first because it refers to the bindings and
    // the pass descriptor.
    ~Private()
    {
        release(pipeline);
        release(bindings);
        release(renderTarget);
        release(passDescriptor);
        release(colourTexture);
        release(sampler);
        release(audioTexture);
        release(uniformBuffer);
        release(vertexBuffer);
    }

    bool buildGeometry(int requestedPoints);
    bool buildTargets(QSize size);
    bool buildSharedResources();
    bool buildPipeline();
    void draw(const FrameState& frame, const RenderStyle& style, double dpr, int instances, QImage& target);
};

bool StrandRenderer::Private::buildGeometry(int requestedPoints)
{
    const int points = strands::pointCount(requestedPoints);
    // Compares the count after strands::pointCount, so different requests that map to the same
    // count share one buffer. Geometry that was never uploaded is built again.
    if (verticesUploaded && builtPoints == points)
        return true;
    builtPoints = points;
    // Two vertices per point form one strip: 100 points give 200 vertices, which make 198
    // triangles.
    vertexCount = 2 * points;
    QByteArray bytes = strands::vertexBytes(points);
    release(vertexBuffer);
    vertexBuffer = device->newBuffer(QRhiBuffer::Immutable, QRhiBuffer::VertexBuffer, quint32(bytes.size()));
    if (!GpuContext::build(vertexBuffer)) {
        vertexBytes.clear();
        return false;
    }
    vertexBytes = std::move(bytes);
    // The new buffer is still empty; clearing this makes draw upload vertexBytes before it is
    // used.
    verticesUploaded = false;
    return true;
}

bool StrandRenderer::Private::buildTargets(QSize size)
{
    if (size == builtSize)
        return true;
    // The pipeline was made for the old pass descriptor, so it goes as well. buildPipeline relies
    // on the pointer being null afterwards to know that it must build again.
    release(pipeline);
    release(bindings);
    release(renderTarget);
    release(passDescriptor);
    release(colourTexture);
    builtSize = size;

    // The transfer-source flag is needed because draw reads this texture back after the pass.
    colourTexture = device->newTexture(QRhiTexture::RGBA8, size, 1,
                                       QRhiTexture::RenderTarget | QRhiTexture::UsedAsTransferSource);
    if (!GpuContext::build(colourTexture))
        return false;
    return gpu::buildRenderTarget(*device, colourTexture, renderTarget, passDescriptor);
}

bool StrandRenderer::Private::buildSharedResources()
{
    // Nothing here depends on the target size or the point count, so these resources survive a
    // resize.
    if (!uniformBuffer) {
        uniformBuffer = device->newBuffer(QRhiBuffer::Dynamic, QRhiBuffer::UniformBuffer, UniformBytes);
        if (!GpuContext::build(uniformBuffer))
            return false;
    }
    // The texture's guard covers the sampler too: if either cannot be made, render sets failed and
    // this code is not reached again.
    if (!audioTexture) {
        audioTexture = device->newTexture(QRhiTexture::R8, QSize(strands::AudioTexels, 1), 1, {});
        if (!GpuContext::build(audioTexture))
            return false;
        sampler = gpu::buildLinearSampler(*device);
        if (!sampler)
            return false;
    }
    return true;
}

bool StrandRenderer::Private::buildPipeline()
{
    if (pipeline)
        return true;
    bindings = device->newShaderResourceBindings();
    // Slots 0 and 1 must match the bindings declared in the vertex shader. Both resources are
    // visible to that stage alone.
    bindings->setBindings({
        QRhiShaderResourceBinding::uniformBuffer(0, QRhiShaderResourceBinding::VertexStage, uniformBuffer),
        QRhiShaderResourceBinding::sampledTexture(1, QRhiShaderResourceBinding::VertexStage, audioTexture,
                                                  sampler),
    });
    if (!GpuContext::build(bindings))
        return false;

    const QShader vertexShader = GpuContext::loadShader(QStringLiteral(":/shaders/strands.vert.qsb"));
    const QShader fragmentShader = GpuContext::loadShader(QStringLiteral(":/shaders/strands.frag.qsb"));
    if (!vertexShader.isValid() || !fragmentShader.isValid()) {
        qWarning("quilvaron: strand shaders missing; falling back");
        return false;
    }

    pipeline = device->newGraphicsPipeline();
    pipeline->setTopology(QRhiGraphicsPipeline::TriangleStrip);
    // Triangles facing away from the viewer are drawn too, so a ribbon stays visible when its back
    // is turned.
    pipeline->setCullMode(QRhiGraphicsPipeline::None);
    QRhiGraphicsPipeline::TargetBlend blend;
    blend.enable = true;
    // Blending for premultiplied colour: the result is source + destination * (1 - source alpha).
    // A source of 0.5 with alpha 0.5 over 0.8 gives 0.5 + 0.4 = 0.9. The fragment shader must
    // therefore output colour already multiplied by alpha.
    blend.srcColor = QRhiGraphicsPipeline::One;
    blend.dstColor = QRhiGraphicsPipeline::OneMinusSrcAlpha;
    blend.opColor = QRhiGraphicsPipeline::Add;
    blend.srcAlpha = QRhiGraphicsPipeline::One;
    blend.dstAlpha = QRhiGraphicsPipeline::OneMinusSrcAlpha;
    blend.opAlpha = QRhiGraphicsPipeline::Add;
    pipeline->setTargetBlends({blend});
    pipeline->setShaderStages({{QRhiShaderStage::Vertex, vertexShader}, {QRhiShaderStage::Fragment, fragmentShader}});

    QRhiVertexInputLayout layout;
    layout.setBindings({{strands::VertexStride}});
    // Offsets are in bytes: three groups of three 4-byte floats start at 0, 12 and 24, and a
    // single float at 36 ends at 40. They must match what strands::vertexBytes writes and the
    // shader's input locations.
    layout.setAttributes({
        {0, 0, QRhiVertexInputAttribute::Float3, 0},
        {0, 1, QRhiVertexInputAttribute::Float3, 12},
        {0, 2, QRhiVertexInputAttribute::Float3, 24},
        {0, 3, QRhiVertexInputAttribute::Float, 36},
    });
    pipeline->setVertexInputLayout(layout);
    pipeline->setShaderResourceBindings(bindings);
    pipeline->setRenderPassDescriptor(passDescriptor);
    return GpuContext::build(pipeline);
}

void StrandRenderer::Private::draw(const FrameState& frame, const RenderStyle& style, double dpr, int instances,
                                   QImage& target)
{
    QRhiCommandBuffer* commands = nullptr;
    // Returns without setting failed, so target keeps its pixels and the next render call tries
    // again.
    if (device->beginOffscreenFrame(&commands) != QRhi::FrameOpSuccess)
        return;

    // Collects the uploads; they are handed to beginPass, which applies them before the draw call
    // reads the resources.
    QRhiResourceUpdateBatch* updates = device->nextResourceUpdateBatch();
    if (!verticesUploaded && !vertexBytes.isEmpty()) {
        updates->uploadStaticBuffer(vertexBuffer, vertexBytes.constData());
        verticesUploaded = true;
    }
    strands::fillAudioTexture(frame, audioTexels);
    updates->uploadTexture(audioTexture, audioTexels);

    // Division by 1000.0 keeps fractions of a second: 1500 ms becomes 1.5.
    const double seconds = fixedTime >= 0.0 ? fixedTime : animationTimer.elapsed() / 1000.0;
    const strands::Uniforms block = strands::uniforms(frame, style, builtSize, dpr, seconds, instances,
                                                      GpuContext::clipCorrection(*device));
    updates->updateDynamicBuffer(uniformBuffer, 0, UniformBytes, &block);

    // Clears to fully transparent, so pixels without a ribbon end up with zero alpha.
    commands->beginPass(renderTarget, QColor(0, 0, 0, 0), {1.0f, 0}, updates);
    commands->setGraphicsPipeline(pipeline);
    commands->setViewport({0, 0, float(builtSize.width()), float(builtSize.height())});
    commands->setShaderResources(bindings);
    const QRhiCommandBuffer::VertexInput vertices(vertexBuffer, 0);
    commands->setVertexInput(0, 1, &vertices);
    // The instance count is the same one passed to strands::uniforms, so the shader's figures
    // agree with what is drawn.
    commands->draw(quint32(vertexCount), quint32(instances));
    commands->endPass();

    // The frame has to end before the copy below, because the readback is filled by finishing the
    // frame.
    gpu::endFrameReadingBack(*device, commands, colourTexture, readback);

    copyReadback(readback.data, readback.pixelSize, target);
}

StrandRenderer::StrandRenderer()
    : d(std::make_unique<Private>())
{
    // QElapsedTimer must be started before elapsed() is called, and draw may call it in the very
    // first frame.
    d->animationTimer.start();
}

StrandRenderer::~StrandRenderer() = default;

bool StrandRenderer::isAvailable()
{
    // A function-local static is initialised on the first call, safely across threads, and later
    // calls return the stored answer.
    static const bool available = GpuContext::isAvailable();
    return available;
}

void StrandRenderer::render(const FrameState& frame, const RenderStyle& style, double heightPt, double dpr,
                            QImage& target)
{
    if (d->failed || target.isNull() || target.width() <= 0 || target.height() <= 0)
        return;
    if (!d->device) {
        d->device = GpuContext::acquire();
        if (!d->device) {
            d->failed = true;
            return;
        }
    }
    const int instances = strands::instanceCount(style.strands.count);
    // The order matters and the chain stops at the first failure: the pipeline needs the pass
    // descriptor from buildTargets and the uniform buffer, texture and sampler from
    // buildSharedResources.
    if (!d->buildGeometry(style.strands.points) || !d->buildTargets(target.size()) || !d->buildSharedResources()
        || !d->buildPipeline()) {
        d->failed = true;
        return;
    }
    d->draw(frame, style, dpr, instances, target);
}

void StrandRenderer::reset()
{
    // A time fixed by setAnimationTime stays in force.
    d->animationTimer.restart();
}

void StrandRenderer::setAnimationTime(double seconds)
{
    d->fixedTime = seconds;
}

bool StrandRenderer::hasFailed() const
{
    return d->failed;
}

} // namespace quilvaron
