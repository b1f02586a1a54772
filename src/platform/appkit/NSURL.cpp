/*
 * Converts text and local file paths to URL objects, and a URL back to a path.
 */
#include "appkit/NSURL.h"

namespace quilvaron::appkit {

NSURL::NSURL(QUrl url) : url_(std::move(url))
{
}

std::shared_ptr<NSURL> NSURL::URLWithString(const QString& text)
{
    // Strict parsing refuses malformed text, such as an unencoded space, instead of repairing it.
    const QUrl url(text, QUrl::StrictMode);
    if (text.isEmpty() || !url.isValid())
        return nullptr;
    return std::make_shared<NSURL>(url);
}

std::shared_ptr<NSURL> NSURL::fileURLWithPath(const QString& path)
{
    return std::make_shared<NSURL>(QUrl::fromLocalFile(path));
}

QString NSURL::path() const
{
    return url_.isLocalFile() ? url_.toLocalFile() : url_.path();
}

} // namespace quilvaron::appkit
