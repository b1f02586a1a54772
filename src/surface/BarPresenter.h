#pragma once

#include "AudioDevice.h"
#include "MenuItem.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace quilvaron {

// A place on screen where the visualiser's frames are shown. Each surface owns
// a frame clock synchronised with its display (frameDue), shows the frames
// handed to present(), carries the native menu built from the menu model and
// reports clicks, geometry and display changes and chosen menu actions. Every
// operation and every signal is on the GUI thread.
class BarPresenter : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~BarPresenter() override = default;

    // The menu-bar status item. Defined by the platform's surface.
    static std::unique_ptr<BarPresenter> create(QObject* parent);

    virtual bool install() = 0;
    virtual void remove() = 0;
    virtual double heightPt() const = 0;
    virtual double devicePixelRatio() const = 0;
    virtual void setWidthPt(double widthPt) = 0;
    virtual void present(const QImage& image) = 0;
    virtual bool prefersCompact() const { return false; }
    virtual bool isVisibleOnScreen() const = 0;
    virtual bool isObscured() const { return false; }
    virtual void setPreferredFps(int fps) = 0;
    virtual void startClock() = 0;
    virtual void stopClock() = 0;
    virtual bool isClockRunning() const = 0;
    virtual void setMenu(const QList<MenuItem>& items) {}

Q_SIGNALS:
    void frameDue();
    void clicked();
    void geometryChanged();
    void screenConfigurationChanged();
    void menuAboutToShow();
    void menuActionTriggered(QString actionId);
};

// A surface that can also show a tab while collapsed and a device list.
class PanelPresenter : public BarPresenter {
    Q_OBJECT

public:
    using BarPresenter::BarPresenter;

    virtual void setTabVisible(bool visible) = 0;
    virtual void setDevices(const QList<AudioDevice>& devices, const QString& currentUid) = 0;

    // The width the bar layout may use, and whether the panel is expanded
    // under the pointer; the controller lays the bars out from these.
    virtual double availableWidthPt() const = 0;
    virtual bool isExpanded() const = 0;
};

} // namespace quilvaron
