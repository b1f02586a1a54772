#include "ImageFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace quilvaron {

bool saveImageFile(const QImage& image, const QString& path, QString* errorText)
{
    auto fail = [errorText](const QString& why) {
        if (errorText)
            *errorText = why;
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("nothing to write"));
    const QFileInfo target(path);
    if (target.exists() && !target.isFile())
        return fail(QStringLiteral("not a regular file"));

    // The image is encoded in memory first, so that every byte of the file
    // goes out in one checked write: a failure that a buffered write would
    // only meet while the file is closed (a full disk) is caught before the
    // commit.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, target.suffix().toLatin1());
    if (!writer.write(image))
        return fail(writer.errorString());

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return fail(why);
    }
    // Some file systems find out that the disk is full only when the data
    // reaches it; the commit itself does not look at that.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        file.cancelWriting();
        return fail(why);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

} // namespace quilvaron
