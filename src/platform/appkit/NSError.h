#pragma once

#include "appkit/Foundation.h"
#include "foundation/NSObject.h"

#include <QString>

namespace quilvaron::appkit {

using NSErrorDomain = QString;
inline const NSErrorDomain NSCocoaErrorDomain = QStringLiteral("NSCocoaErrorDomain");

class NSError : public NSObject {
public:
    NSError(NSErrorDomain domain, NSInteger code, QString localizedDescription);

    static std::shared_ptr<NSError> errorWithDomain(const NSErrorDomain& domain, NSInteger code,
                                                    const QString& localizedDescription);

    NSErrorDomain domain() const { return domain_; }
    NSInteger code() const { return code_; }
    // The description for people; without one given, a generic sentence naming domain and code.
    QString localizedDescription() const;
    // Domain, code and description, as the log shows an error.
    QString description() const override;

private:
    NSErrorDomain domain_;
    NSInteger code_;
    QString localizedDescription_;
};

} // namespace quilvaron::appkit
