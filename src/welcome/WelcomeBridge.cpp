/*
 * Serves the welcome window: switches for analytics, start-up and login, links opened with
 * campaign tags, and a disk cache of animations. The switches are read from their source at each
 * call, and setters leave it to the source's change signal to reach QML, except for the login
 * item, which is signalled here. A cached animation passes through three steps: cachedFile answers
 * from disk at once, refresh downloads, and store swaps the file and emits fileCached. Tagging and
 * caching have separate URL rules, and the caching one admits more hosts.
 */
#include "WelcomeBridge.h"

#include "Analytics.h"
#include "MacUtilities.h"
#include "Settings.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrlQuery>

#ifndef QUILVARON_SITE_DOMAIN
#error "QUILVARON_SITE_DOMAIN must be set by the build"
#endif

namespace quilvaron {
namespace {

// In bytes, inclusive: a body of exactly 8,388,608 bytes is still stored. Checked while data
// arrives and again on the finished body.
constexpr qint64 largestDownload = 8 * 1024 * 1024;

QString hexDigest(const QByteArray& data, int digits)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex().left(digits));
}

QString fileUrl(const QString& path)
{
    return QUrl::fromLocalFile(path).toString();
}

} // namespace

WelcomeBridge::WelcomeBridge(QObject* parent)
    : QObject(parent)
{
}

WelcomeBridge::~WelcomeBridge() = default;

QString WelcomeBridge::siteDomain()
{
    return QStringLiteral(QUILVARON_SITE_DOMAIN);
}

bool WelcomeBridge::analyticsAvailable() const
{
    return !analytics.isNull();
}

bool WelcomeBridge::analyticsEnabled() const
{
    // The pointer clears itself when the client is destroyed, so a vanished client reads as off.
    return analytics && analytics->enabled();
}

// The notification comes back through the client's enabledChanged.
void WelcomeBridge::setAnalyticsEnabled(bool on)
{
    if (analytics && on != analytics->enabled())
        analytics->setEnabled(on);
}

QString WelcomeBridge::version() const
{
    return QStringLiteral(QUILVARON_VERSION);
}

bool WelcomeBridge::showAtStartup() const
{
    return settings ? settings->welcomeAtStartup() : true;
}

void WelcomeBridge::setShowAtStartup(bool on)
{
    if (settings)
        settings->setWelcomeAtStartup(on);
}

bool WelcomeBridge::openAtLoginAvailable() const
{
    return launchAtLogin::supported();
}

bool WelcomeBridge::openAtLogin() const
{
    return launchAtLogin::supported() && launchAtLogin::isEnabled();
}

void WelcomeBridge::setOpenAtLogin(bool on)
{
    if (!launchAtLogin::supported())
        return;
    // The event carries what setEnabled returned, not what was asked for: a request for on that
    // yields false is reported as "0".
    const bool now = launchAtLogin::setEnabled(on);
    event("login_item_toggled", {{QStringLiteral("on"), now ? QStringLiteral("1") : QStringLiteral("0")}});
    // Emitted even if nothing changed, so that a control already flipped by the user reads the
    // actual state again.
    emit openAtLoginChanged();
}

void WelcomeBridge::setAnalytics(Analytics* client)
{
    // Assigned before the signal below, because its receivers read the properties back at once.
    // Null detaches, and both analytics properties then read false.
    analytics = client;
    if (client)
        connect(client, &Analytics::enabledChanged, this, &WelcomeBridge::analyticsChanged);
    emit analyticsChanged();
}

void WelcomeBridge::setSettings(Settings* store)
{
    settings = store;
    if (store)
        connect(store, &Settings::welcomeAtStartupChanged, this, &WelcomeBridge::showAtStartupChanged);
    emit showAtStartupChanged();
}

void WelcomeBridge::setCaptureStatus(const QString& text)
{
    if (text == status)
        return;
    status = text;
    emit captureStatusChanged();
}

void WelcomeBridge::event(const char* name, const QMap<QString, QVariant>& segmentation)
{
    // Without a client the event is dropped, not kept for a later one.
    if (analytics)
        analytics->event(QString::fromLatin1(name), segmentation);
}

void WelcomeBridge::shown(const QString& mode)
{
    event("welcome_shown", {{QStringLiteral("mode"), mode}});
}

void WelcomeBridge::newsletterSubmitted()
{
    event("newsletter_submitted", {});
}

void WelcomeBridge::promoClicked(const QString& product)
{
    event("promo_clicked", {{QStringLiteral("product"), product}});
}

bool WelcomeBridge::isTaggableSiteUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    if (scheme != QLatin1String("https") && scheme != QLatin1String("http"))
        return false;
    const QString host = url.host(QUrl::FullyDecoded);
    if (host != siteDomain() && host != QStringLiteral("www.") + siteDomain())
        return false;
    // These paths go out untouched. The match is by whole segment: "/activate/x" is excluded,
    // while "/activated" can still be tagged.
    const QString path = url.path(QUrl::FullyDecoded);
    return path != QLatin1String("/activate") && !path.startsWith(QLatin1String("/activate/"))
        && !path.startsWith(QLatin1String("/api/"));
}

QUrl WelcomeBridge::taggedLink(const QString& link, const QString& campaign)
{
    QUrl url(link, QUrl::TolerantMode);
    if (url.isRelative())
        url = QUrl(QStringLiteral("https://") + siteDomain() + QStringLiteral("/")).resolved(url);
    if (!isTaggableSiteUrl(url) || campaign.isEmpty())
        return url;

    url.setScheme(QStringLiteral("https"));
    url.setHost(siteDomain());
    QUrlQuery query(url);
    // Earlier tags are removed so that each name occurs once. With campaign "news item", the query
    // "a=1&utm_source=x" ends as
    // "a=1&utm_source=quilvaron&utm_medium=app&utm_campaign=news%20item".
    for (const char* name : {"utm_source", "utm_medium", "utm_campaign"})
        query.removeAllQueryItems(QString::fromLatin1(name));
    QString tagged = query.query(QUrl::FullyEncoded);
    if (!tagged.isEmpty())
        tagged += QLatin1Char('&');
    tagged += QStringLiteral("utm_source=quilvaron&utm_medium=app&utm_campaign=")
        + QString::fromLatin1(QUrl::toPercentEncoding(campaign));
    url.setQuery(tagged);
    return url;
}

void WelcomeBridge::openLink(const QString& link, const QString& campaign)
{
    const QUrl url = taggedLink(link, campaign);
    // Counted only if the system accepted the link and it carries tags; the check works on the
    // final URL, which is still taggable after the rewrite.
    if (QDesktopServices::openUrl(url) && isTaggableSiteUrl(url) && !campaign.isEmpty())
        event("website_link_opened", {{QStringLiteral("source"), campaign}});
}

QString WelcomeBridge::cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/store");
}

QString WelcomeBridge::cacheKey(const QString& url)
{
    return hexDigest(url.toUtf8(), 16);
}

QString WelcomeBridge::cacheFileName(const QString& url, const QByteArray& body)
{
    // The first part depends on the URL alone, so a copy can be found before its content is known;
    // the second changes with the body, giving new content a new file URL. The suffix comes from
    // the path, so "/intro.webp?v=2" yields ".webp".
    QString name = cacheKey(url) + QLatin1Char('-') + hexDigest(body, 12);
    const QString suffix = QFileInfo(QUrl(url).path(QUrl::FullyDecoded)).suffix();
    if (!suffix.isEmpty())
        name += QLatin1Char('.') + suffix;
    return name;
}

bool WelcomeBridge::isCacheableUrl(const QString& text)
{
    const QUrl url(text);
    if (url.scheme() != QLatin1String("https"))
        return false;
    const QString host = url.host().toLower();
    // The leading dot admits real subdomains but not a host that merely ends in the same letters.
    return !host.isEmpty() && (host == siteDomain() || host.endsWith(QLatin1Char('.') + siteDomain()));
}

QString WelcomeBridge::cachedFile(const QString& url)
{
    if (!isCacheableUrl(url))
        return {};
    const QDir directory(cacheDirectory());
    const QStringList names = directory.entryList({cacheKey(url) + QStringLiteral("-*")}, QDir::Files, QDir::Unsorted);
    const QString current = names.isEmpty() ? QString() : directory.filePath(names.first());
    // Marked before the download starts, so a failed fetch is not repeated in this run, and
    // repeated calls from QML start no second one.
    if (!refreshedUrls.contains(url)) {
        refreshedUrls.insert(url);
        refresh(url, current);
    }
    return current.isEmpty() ? QString() : fileUrl(current);
}

void WelcomeBridge::refresh(const QString& url, const QString& currentLocalPath)
{
    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkReply* reply = network->get(QNetworkRequest(QUrl(url)));
    // A body past the limit is refused anyway; stop taking it in.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // abort() also leads to finished, with an error set, so the handler below still releases
        // the reply.
        if (received > largestDownload)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, currentLocalPath] {
        // Comes before the early returns so that each of them frees the reply; deletion is
        // deferred because the reply is still emitting this signal.
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            return;
        const QByteArray body = reply->readAll();
        if (body.isEmpty() || body.size() > largestDownload)
            return;
        store(url, currentLocalPath, body);
    });
}

void WelcomeBridge::store(const QString& url, const QString& currentLocalPath, const QByteArray& body)
{
    const QString path = cacheDirectory() + QLatin1Char('/') + cacheFileName(url, body);
    // Same URL and same body digest give the same name: the copy is current, and no signal is
    // sent.
    if (path == currentLocalPath)
        return;
    QDir().mkpath(cacheDirectory());
    // Written to a temporary file and renamed by commit(), so an early return leaves no partial
    // animation under the final name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    if (file.write(body) != body.size())
        return;
    if (!file.commit())
        return;
    // Removed only once the new file is in place; a failure before this point keeps the old copy
    // usable.
    if (!currentLocalPath.isEmpty())
        QFile::remove(currentLocalPath);
    emit fileCached(url, fileUrl(path));
}

} // namespace quilvaron
