/*
 * Counts a widget's paint events and merges their regions through an event filter, so a test can
 * reset, trigger a change and check what was repainted.
 */
#pragma once

#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

namespace quilvaron::test {

// Collects what the watched widget is asked to paint.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& widget) { widget.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        // False passes the event on, so the widget still paints normally while watched.
        return false;
    }

    void reset()
    {
        paints = 0;
        painted = QRegion();
    }

    int paints = 0;
    QRegion painted;
};

} // namespace quilvaron::test
