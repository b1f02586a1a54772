#pragma once

#include <QByteArray>
#include <QSize>

class QImage;

namespace quilvaron {

// Moving images between the painter's premultiplied ARGB32 and the GPU's
// premultiplied RGBA bytes.

// Replaces every pixel of target by a texture read back from the GPU (rows
// top first). Leaves target as it was and answers false when the read-back
// is empty or not of the target's size.
bool copyReadback(const QByteArray& rgba, QSize pixelSize, QImage& target);

// Writes image into out as premultiplied RGBA8888 for an upload; out is
// (re)made only when its size or format does not fit.
void copyForUpload(const QImage& image, QImage& out);

} // namespace quilvaron
