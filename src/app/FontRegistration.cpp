#include "FontRegistration.h"

#include <QDir>
#include <QFontDatabase>
#include <QtDebug>

namespace quilvaron {

void registerBundledFonts()
{
    const QStringList names = QDir(QStringLiteral(":/fonts"), QStringLiteral("*.otf")).entryList();
    for (const QString& name : names) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + name) < 0)
            qWarning("quilvaron: could not load font %s", name.toLocal8Bit().constData());
    }
}

} // namespace quilvaron
