#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

// Takes the links that the bridge hands to the system's URL handler.
class LinkCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl& url) { opened << url; }
};
