#pragma once

// The update feed: an RSS document with one item per version, each naming
// its version, its short (display) version, a release-notes link and a
// download link:
//
//   <rss version="2.0"><channel>
//     <item>
//       <title>quilvaron 0.3.1</title>
//       <version>0.3.1</version>
//       <shortVersion>0.3.1</shortVersion>
//       <description>What changed, as plain text.</description>
//       <releaseNotesLink>https://example.com/notes/0.3.1</releaseNotesLink>
//       <downloadLink>https://example.com/quilvaron-0.3.1.dmg</downloadLink>
//     </item>
//   </channel></rss>
//
// Plain functions.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quilvaron::updates {

struct AppcastItem {
    QString version;
    QString shortVersion; // the version when the feed gives none
    QString description;
    QUrl releaseNotesLink; // empty, or http(s)
    QUrl downloadLink;     // empty, or http(s)
};

// The items of a feed; std::nullopt (and the reason in error) when the
// document is not an RSS feed or an item has no usable version. Links that
// are not http or https are left out.
std::optional<QList<AppcastItem>> parseAppcast(const QByteArray& document, QString* error);

// Negative, zero or positive as a is older than, as new as or newer than b,
// compared segment by segment as numbers ("0.10" is newer than "0.9"; a
// missing segment counts as 0). Text after the numbers is ignored.
int compareVersions(const QString& a, const QString& b);

// True for a version made of numeric segments, such as "0.3.1".
bool isVersion(const QString& text);

// The newest item, or null when there is none.
const AppcastItem* newestItem(const QList<AppcastItem>& items);

} // namespace quilvaron::updates
