#pragma once

// A widget that knows whether it is handling an event, so that the object
// that owns it can be destroyed from inside that event (a menu opened by a
// click runs a nested event loop) without pulling the widget from under Qt.

#include <QEvent>
#include <QWidget>

namespace quilvaron::appkit {

class GuardedWidget : public QWidget {
public:
    using QWidget::QWidget;

    bool isHandlingEvent() const { return depth_ > 0; }

    // Deletes the widget now, or once it has finished the event it is handling.
    static void dispose(GuardedWidget* widget)
    {
        if (!widget)
            return;
        if (!widget->isHandlingEvent()) {
            delete widget;
            return;
        }
        widget->hide();
        widget->setParent(nullptr);
        widget->deleteLater();
    }

protected:
    bool event(QEvent* e) override
    {
        // Handling this event deletes the widget.
        if (e->type() == QEvent::DeferredDelete)
            return QWidget::event(e);
        ++depth_;
        const bool handled = QWidget::event(e);
        --depth_;
        return handled;
    }

private:
    int depth_ = 0;
};

} // namespace quilvaron::appkit
