/*
 * Wraps one QUrl, fixed at construction, behind factories for text and for file paths; only the
 * text factory can return null.
 */
#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QUrl>

namespace quilvaron::appkit {

class NSURL : public NSObject {
public:
    explicit NSURL(QUrl url) : url_(std::move(url)) {}

    // Null when the text is not a URL.
    static std::shared_ptr<NSURL> URLWithString(const QString& text)
    {
        const QUrl url(text, QUrl::StrictMode);
        return text.isEmpty() || !url.isValid() ? nullptr : std::make_shared<NSURL>(url);
    }
    static std::shared_ptr<NSURL> fileURLWithPath(const QString& path)
    {
        return std::make_shared<NSURL>(QUrl::fromLocalFile(path));
    }

    // For a file URL toLocalFile keeps a host, as in //host/a, which path() would leave out.
    QString path() const { return url_.isLocalFile() ? url_.toLocalFile() : url_.path(); }
    QUrl toQUrl() const { return url_; }
    // Percent-encoded, so a space reads %20.
    QString description() const override { return url_.toString(QUrl::FullyEncoded); }

private:
    QUrl url_;
};

} // namespace quilvaron::appkit
