#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

#include <cstdint>

namespace quilvaron {

// One entry of the application's menu model. The controller builds the whole
// menu as a list of these; each surface turns the list into its native menu
// and reports a chosen item back by its id.
struct MenuItem {
    enum Kind : std::int32_t {
        Action = 0,
        Separator = 1,
        Submenu = 2,
    };

    Kind kind = Action;
    QString title;
    QString id;
    QString detail;
    QString iconBundleId;
    bool checked = false;
    bool enabled = true;
    QList<MenuItem> children;
};

} // namespace quilvaron

Q_DECLARE_METATYPE(quilvaron::MenuItem)
