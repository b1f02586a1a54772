#pragma once

#include <QMatrix4x4>
#include <QString>

#include <memory>

class QRhi;
class QShader;

namespace quilvaron {

// The one GPU device that the strands look and the bloom share. The device
// lives while some holder keeps a strong handle; when the last one lets go it
// is destroyed, and the next acquire() makes a new one.
//
// The backend is Vulkan where an instance can be made, else OpenGL on an
// offscreen surface. QUILVARON_GPU_BACKEND set to "vulkan" or "opengl" allows
// only that one.
class GpuContext {
public:
    GpuContext() = delete;

    // The live shared device, else a new one; the handle may hold no device.
    static std::shared_ptr<QRhi> acquire();
    // Whether acquire() gave a device, worked out on the first call and
    // remembered for the rest of the process.
    static bool isAvailable();

    // Creates a GPU resource and counts it; false when creation fails.
    template <typename Resource>
    static bool build(Resource* resource)
    {
        if (!resource || !resource->create())
            return false;
        countCreation();
        return true;
    }
    // How many devices and GPU resources this process has created so far:
    // once the frame loop is in its steady state, neither changes.
    static int devicesCreated();
    static long long resourcesCreated();

    // A serialized shader pack read whole from the resources; invalid when
    // the file cannot be opened or read.
    static QShader loadShader(const QString& path);

    // The clip-space correction for this device, made to behave alike on
    // every backend: depth 0..1, y up, and the first row of a read-back
    // texture is the top of the picture.
    static QMatrix4x4 clipCorrection(const QRhi& device);
    // Whether a full-target pass must flip its rows to keep texture rows and
    // target rows in the same order on this device.
    static bool fullscreenPassFlipsRows(const QRhi& device);

private:
    static void countCreation();
};

} // namespace quilvaron
