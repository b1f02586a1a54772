#pragma once

#include <QString>

class QImage;

namespace quilvaron {

// Writes an image through a save file: the image goes to a temporary file
// beside the target, which replaces the target only when every step has
// succeeded. A failed write leaves an existing file untouched and no partial
// file behind. On failure `errorText` (when given) says why.
bool saveImageFile(const QImage& image, const QString& path, QString* errorText = nullptr);

} // namespace quilvaron
