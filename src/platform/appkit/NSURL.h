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

    QString path() const;
    QUrl toQUrl() const { return url_; }
    QString description() const override { return url_.toString(QUrl::FullyEncoded); }

private:
    QUrl url_;
};

} // namespace quilvaron::appkit
