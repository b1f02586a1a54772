#pragma once

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QVariant>

class QNetworkAccessManager;

namespace quilvaron {

class Analytics;
class Settings;

// The one native object the welcome window talks to, published to QML as
// "welcome". It keeps no window state of its own: every property is read from
// its source when it is read. GUI thread.
class WelcomeBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool analyticsAvailable READ analyticsAvailable NOTIFY analyticsChanged)
    Q_PROPERTY(bool analyticsEnabled READ analyticsEnabled WRITE setAnalyticsEnabled NOTIFY analyticsChanged)
    Q_PROPERTY(QString version READ version CONSTANT)
    // The window's addresses on the maker's site follow this build's domain.
    Q_PROPERTY(QString siteDomain READ domain CONSTANT)
    Q_PROPERTY(QString captureStatus READ captureStatus NOTIFY captureStatusChanged)
    Q_PROPERTY(bool showAtStartup READ showAtStartup WRITE setShowAtStartup NOTIFY showAtStartupChanged)
    Q_PROPERTY(bool openAtLoginAvailable READ openAtLoginAvailable CONSTANT)
    Q_PROPERTY(bool openAtLogin READ openAtLogin WRITE setOpenAtLogin NOTIFY openAtLoginChanged)

public:
    explicit WelcomeBridge(QObject* parent = nullptr);
    ~WelcomeBridge() override;

    bool analyticsAvailable() const;
    bool analyticsEnabled() const;
    void setAnalyticsEnabled(bool on);
    QString version() const;
    QString domain() const { return siteDomain(); }
    QString captureStatus() const { return status; }
    bool showAtStartup() const;
    void setShowAtStartup(bool on);
    bool openAtLoginAvailable() const;
    bool openAtLogin() const;
    void setOpenAtLogin(bool on);

    // The local copy of a product animation on the maker's site, as a file
    // URL, or empty; the first call for a URL in this run also fetches it.
    Q_INVOKABLE QString cachedFile(const QString& url);
    // Opens a link with the system's handler; links to the maker's site get
    // campaign tags.
    Q_INVOKABLE void openLink(const QString& link, const QString& campaign);
    Q_INVOKABLE void newsletterSubmitted();
    Q_INVOKABLE void promoClicked(const QString& product);

    // Neither is owned; each may be absent or go away at any time.
    void setAnalytics(Analytics* analytics);
    void setSettings(Settings* settings);
    void setCaptureStatus(const QString& text);
    void event(const char* name, const QMap<QString, QVariant>& segmentation);
    void shown(const QString& mode);

    // The maker's web domain, without scheme or path.
    static QString siteDomain();
    // Whether a URL leads to a page of the maker's site that link tags apply to.
    static bool isTaggableSiteUrl(const QUrl& url);
    // The URL that openLink opens for a link and a campaign.
    static QUrl taggedLink(const QString& link, const QString& campaign);
    // Where cached animations live, and a cached file's name for a URL and body.
    static QString cacheDirectory();
    static QString cacheKey(const QString& url);
    static QString cacheFileName(const QString& url, const QByteArray& body);
    // Whether cachedFile keeps copies of this URL at all.
    static bool isCacheableUrl(const QString& url);

signals:
    void analyticsChanged();
    void captureStatusChanged();
    void showAtStartupChanged();
    void openAtLoginChanged();
    void fileCached(QString url, QString localUrl);

private:
    void refresh(const QString& url, const QString& currentLocalPath);
    void store(const QString& url, const QString& currentLocalPath, const QByteArray& body);

    QPointer<Analytics> analytics;
    QPointer<Settings> settings;
    QString status;
    QNetworkAccessManager* network = nullptr;
    QSet<QString> refreshedUrls;
};

} // namespace quilvaron
