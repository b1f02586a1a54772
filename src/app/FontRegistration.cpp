#include "FontRegistration.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QtDebug>

namespace quilvaron {

void registerBundledFonts()
{
    const QStringList names =
        QDir(QStringLiteral(":/fonts"), QString()).entryList({QStringLiteral("*.otf"), QStringLiteral("*.ttf")});
    for (const QString& name : names) {
        if (QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + name) < 0)
            qWarning("quilvaron: could not load font %s", name.toLocal8Bit().constData());
    }
    // The windows ask for Satoshi; the bundled family stands in for it.
    QFont::insertSubstitution(QStringLiteral("Satoshi"), QStringLiteral("Manrope"));
}

} // namespace quilvaron
