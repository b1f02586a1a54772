#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QUrl>

namespace quilvaron::appkit {

class NSURL : public NSObject {
public:
    explicit NSURL(QUrl url);

    // Null when the text is not a URL.
    static std::shared_ptr<NSURL> URLWithString(const QString& text);
    static std::shared_ptr<NSURL> fileURLWithPath(const QString& path);

    QString absoluteString() const;
    QString scheme() const { return url_.scheme(); }
    QString path() const;
    bool isFileURL() const { return url_.isLocalFile(); }
    QUrl toQUrl() const { return url_; }
    QString description() const override { return absoluteString(); }

private:
    QUrl url_;
};

} // namespace quilvaron::appkit
