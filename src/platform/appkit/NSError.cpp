/*
 * Carries an error's domain, code and text, and words a generic sentence when no text was given.
 */
#include "appkit/NSError.h"

namespace quilvaron::appkit {

NSError::NSError(NSErrorDomain domain, NSInteger code, QString localizedDescription)
    : domain_(std::move(domain))
    , code_(code)
    , localizedDescription_(std::move(localizedDescription))
{
}

std::shared_ptr<NSError> NSError::errorWithDomain(const NSErrorDomain& domain, NSInteger code,
                                                  const QString& localizedDescription)
{
    return std::make_shared<NSError>(domain, code, localizedDescription);
}

QString NSError::localizedDescription() const
{
    // An empty text counts as none given. Domain NSCocoaErrorDomain with code 4 then ends in
    // "(NSCocoaErrorDomain error 4.)".
    if (!localizedDescription_.isEmpty())
        return localizedDescription_;
    return QStringLiteral("The operation couldn\u2019t be completed. (%1 error %2.)").arg(domain_).arg(code_);
}

QString NSError::description() const
{
    // Goes through localizedDescription(), so the quoted part is filled even for an error without
    // its own text.
    return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"").arg(domain_).arg(code_).arg(localizedDescription());
}

} // namespace quilvaron::appkit
