/*
 * Reads an update feed into items and picks the newest by numeric version. parseAppcast walks the
 * XML in one forward pass and hands each item element to readItem. A single item without a usable
 * version rejects the whole feed, while an unusable link only leaves that link empty.
 */
#include "updates/Appcast.h"

#include <QVersionNumber>
#include <QXmlStreamReader>

namespace quilvaron::updates {
namespace {

QUrl webLink(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    return url;
}

std::optional<AppcastItem> readItem(QXmlStreamReader& xml)
{
    AppcastItem item;
    // Unknown elements are skipped with their children, so a nested version element is not taken
    // for the item's own. When an element is repeated, the last one wins.
    while (xml.readNextStartElement()) {
        const auto name = xml.name();
        if (name == QLatin1String("version"))
            item.version = xml.readElementText().trimmed();
        else if (name == QLatin1String("shortVersion"))
            item.shortVersion = xml.readElementText().trimmed();
        else if (name == QLatin1String("description"))
            item.description = xml.readElementText().trimmed();
        else if (name == QLatin1String("releaseNotesLink"))
            item.releaseNotesLink = webLink(xml.readElementText());
        else if (name == QLatin1String("downloadLink"))
            item.downloadLink = webLink(xml.readElementText());
        else
            xml.skipCurrentElement();
    }
    if (!isVersion(item.version))
        return std::nullopt;
    if (item.shortVersion.isEmpty())
        item.shortVersion = item.version;
    return item;
}

} // namespace

bool isVersion(const QString& text)
{
    // suffix receives the index where the numbers stop. "0.3.1" gives 5, its full length; "0.3.1b"
    // also gives 5 but is 6 long, so it is refused.
    qsizetype suffix = 0;
    const QVersionNumber number = QVersionNumber::fromString(text, &suffix);
    return !number.isNull() && suffix == text.size();
}

int compareVersions(const QString& a, const QString& b)
{
    // Normalizing drops trailing zeros; without it "1.0" would count as newer than "1".
    return QVersionNumber::compare(QVersionNumber::fromString(a).normalized(),
                                   QVersionNumber::fromString(b).normalized());
}

std::optional<QList<AppcastItem>> parseAppcast(const QByteArray& document, QString* error)
{
    const auto fail = [&](const QString& reason) -> std::optional<QList<AppcastItem>> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("rss"))
        return fail(QStringLiteral("The update feed is not an RSS document."));
    QList<AppcastItem> items;
    bool sawChannel = false;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("channel")) {
            xml.skipCurrentElement();
            continue;
        }
        sawChannel = true;
        while (xml.readNextStartElement()) {
            if (xml.name() != QLatin1String("item")) {
                xml.skipCurrentElement();
                continue;
            }
            const std::optional<AppcastItem> item = readItem(xml);
            // A missing item together with a reader error means broken XML, which is left to the
            // check after the loops so that the parser's own message is reported.
            if (!item && !xml.hasError())
                return fail(QStringLiteral("An item of the update feed has no valid version."));
            if (item)
                items.append(*item);
        }
    }
    // Tested before the missing channel, because broken XML can also end the loops before a
    // channel is seen.
    if (xml.hasError())
        return fail(QStringLiteral("The update feed could not be read: %1").arg(xml.errorString()));
    if (!sawChannel)
        return fail(QStringLiteral("The update feed has no channel."));
    return items;
}

const AppcastItem* newestItem(const QList<AppcastItem>& items)
{
    const AppcastItem* newest = nullptr;
    for (const AppcastItem& item : items) {
        // Strictly newer, so the first of several equal versions is kept. The result points into
        // items and is valid only while that list lives unchanged.
        if (!newest || compareVersions(item.version, newest->version) > 0)
            newest = &item;
    }
    return newest;
}

} // namespace quilvaron::updates
