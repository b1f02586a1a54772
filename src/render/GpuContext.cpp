/*
 * Hands out one QRhi device per process through a weak pointer: acquire() returns the live device,
 * or has makeDevice() try Vulkan and then OpenGL as far as the environment variable allows. Two
 * counters record the devices made and the resources built, and the last functions load shaders
 * and even out the backends' clip space and row order. The pointer and counters are plain globals
 * without a lock, so callers need to stay on one thread.
 */
#include "GpuContext.h"

#include "Rhi.h"

#include <QFile>
#include <QOffscreenSurface>
#include <QSurfaceFormat>
#if QT_CONFIG(vulkan)
#include <QVulkanInstance>
#endif

namespace quilvaron {
namespace {

std::weak_ptr<QRhi> sharedDevice;
int devicesMade = 0;
long long resourcesMade = 0;

enum class Backend { Any, Vulkan, OpenGL };

Backend requestedBackend()
{
    // Trimmed and lower-cased, so " Vulkan " counts as "vulkan"; unset and blank both mean Any.
    const QByteArray wanted = qgetenv("QUILVARON_GPU_BACKEND").trimmed().toLower();
    if (wanted.isEmpty())
        return Backend::Any;
    if (wanted == "vulkan")
        return Backend::Vulkan;
    if (wanted == "opengl")
        return Backend::OpenGL;
    // The variable is read again for every device made, so this flag keeps the warning to one per
    // process.
    static bool warned = false;
    if (!warned) {
        warned = true;
        qWarning("quilvaron: QUILVARON_GPU_BACKEND \"%s\" is neither \"vulkan\" nor \"opengl\"; trying both",
                 wanted.constData());
    }
    return Backend::Any;
}

// The instance (or the fallback surface) outlives the device made on it.
std::shared_ptr<QRhi> makeVulkanDevice()
{
#if QT_CONFIG(vulkan)
    auto instance = std::make_unique<QVulkanInstance>();
    instance->setExtensions(QRhiVulkanInitParams::preferredInstanceExtensions());
    if (!instance->create())
        return {};
    QRhiVulkanInitParams params;
    params.inst = instance.get();
    QRhi* device = QRhi::create(QRhi::Vulkan, &params);
    if (!device)
        return {};
    // From here on the deleter owns the instance; on the earlier returns the unique_ptr frees it.
    QVulkanInstance* kept = instance.release();
    return std::shared_ptr<QRhi>(device, [kept](QRhi* made) {
        delete made;
        delete kept;
    });
#else
    return {};
#endif
}

std::shared_ptr<QRhi> makeOpenGlDevice()
{
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    std::unique_ptr<QOffscreenSurface> surface(QRhiGles2InitParams::newFallbackSurface(format));
    if (!surface)
        return {};
    QRhiGles2InitParams params;
    // The same format goes to the surface and to QRhi, since the context has to be able to use
    // that surface.
    params.format = format;
    params.fallbackSurface = surface.get();
    QRhi* device = QRhi::create(QRhi::OpenGLES2, &params);
    if (!device)
        return {};
    QOffscreenSurface* kept = surface.release();
    return std::shared_ptr<QRhi>(device, [kept](QRhi* made) {
        delete made;
        delete kept;
    });
}

std::shared_ptr<QRhi> makeDevice()
{
    const Backend backend = requestedBackend();
    std::shared_ptr<QRhi> device;
    if (backend != Backend::OpenGL)
        device = makeVulkanDevice();
    if (!device && backend != Backend::Vulkan)
        device = makeOpenGlDevice();
    if (device)
        ++devicesMade;
    return device;
}

} // namespace

std::shared_ptr<QRhi> GpuContext::acquire()
{
    if (std::shared_ptr<QRhi> live = sharedDevice.lock(); live && live.get())
        return live;
    std::shared_ptr<QRhi> made = makeDevice();
    // After a failure this stores an empty handle, so the next acquire() tries again.
    sharedDevice = made;
    return made;
}

bool GpuContext::isAvailable()
{
    // The handle is a temporary: if nobody else holds the device, it is destroyed at the end of
    // this statement and only the answer stays.
    static const bool available = acquire().get() != nullptr;
    return available;
}

void GpuContext::countCreation()
{
    ++resourcesMade;
}

int GpuContext::devicesCreated()
{
    return devicesMade;
}

long long GpuContext::resourcesCreated()
{
    return resourcesMade;
}

QShader GpuContext::loadShader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QShader::fromSerialized(file.readAll());
}

// In the y-up case, with w = 1, y becomes -y and depth z becomes 0.5 z + 0.5, so -1 maps to 0 and
// 1 stays 1.
QMatrix4x4 GpuContext::clipCorrection(const QRhi& device)
{
    // OpenGL's own correction is the identity: its depth runs -1..1 and its
    // framebuffer rows start at the bottom, so the read-back would come out
    // upside down. Map it as Vulkan's correction does.
    if (device.isYUpInFramebuffer())
        return QMatrix4x4(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0.5f, 0.5f, 0, 0, 0, 1);
    return device.clipSpaceCorrMatrix();
}

bool GpuContext::fullscreenPassFlipsRows(const QRhi& device)
{
    // Rows keep their order where clip space has y up and the framebuffer
    // starts at the top (Metal); OpenGL and Vulkan both need the flip.
    return device.isYUpInNDC() == device.isYUpInFramebuffer();
}

} // namespace quilvaron
