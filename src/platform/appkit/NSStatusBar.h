#pragma once

#include "appkit/NSGeometry.h"
#include "appkit/Foundation.h"
#include "foundation/NSObject.h"
#include "appkit/NSWindow.h"

#include <QPointer>

class QWidget;

namespace quilvaron::appkit {

class NSMenu;
class NSStatusBarButton;
class NSStatusItem;

// The system status bar. On this desktop it is a thin frameless window of its
// own along the top of the primary screen, as thick as the menu bar
// (MenuBarState, 24 pt), shown while it has items. Items are laid out from the
// right, the first made rightmost, after the space other applications' items
// take; an item that no longer fits (nor any after it) is not shown and reports
// itself not visible. A camera housing on the primary screen is drawn over the
// strip; items under it stay "visible", as on a notched display.
class NSStatusBar : public NSObject {
public:
    static std::shared_ptr<NSStatusBar> systemStatusBar();

    CGFloat thickness() const;
    // The bar holds the item until removeStatusItem. Null when the model gives no items.
    std::shared_ptr<NSStatusItem> statusItemWithLength(CGFloat length);
    void removeStatusItem(const std::shared_ptr<NSStatusItem>& item);

    // Stand-in plumbing.
    NSArray<NSStatusItem> items() const { return items_; }
    void layoutItems();
    QWidget* stripWidget() const;
    NSRect stripFrame() const;
    CGFloat usedWidth() const;
    void removeAllItems();

private:
    class Strip;
    void ensureStrip();
    static void tearDown();

    NSArray<NSStatusItem> items_;
    QPointer<QWidget> strip_;
};

// The window a status item's button lives in: a part of the status bar's strip.
class NSStatusBarWindow : public NSWindow {
public:
    explicit NSStatusBarWindow(QWidget* strip);
    void place(const NSRect& frame, bool shown);
};

class NSStatusItem : public NSObject {
public:
    explicit NSStatusItem(CGFloat length);
    ~NSStatusItem() override;

    CGFloat length() const { return length_; }
    void setLength(CGFloat length);
    std::shared_ptr<NSStatusBarButton> button() const { return button_; }
    // Shown in the bar: it fits.
    bool isVisible() const { return shown_; }
    QString autosaveName() const { return autosaveName_; }
    void setAutosaveName(const QString& name) { autosaveName_ = name; }
    std::shared_ptr<NSMenu> menu() const { return menu_; }
    void setMenu(const std::shared_ptr<NSMenu>& menu) { menu_ = menu; }

    // Stand-in plumbing.
    void place(const NSRect& frame, bool shown);
    void attach(QWidget* strip);
    void detach();

private:
    CGFloat length_;
    bool shown_ = false;
    QString autosaveName_;
    std::shared_ptr<NSMenu> menu_;
    std::shared_ptr<NSStatusBarButton> button_;
    std::shared_ptr<NSStatusBarWindow> window_;
};

} // namespace quilvaron::appkit
