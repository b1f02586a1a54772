#pragma once

#include "BarPresenter.h"
#include "ClockedPresenter.h"

#include <memory>

namespace quilvaron {

// The panel around the camera housing (the notch) of the screen that holds the
// menu bar: black and borderless, as wide as the housing with a 20 pt tab of
// frames under it while collapsed; wider and taller, with a larger strip,
// while the pointer rests on it. A right click opens the menu under it.
class MacNotchPresenter : public ClockedPresenter<PanelPresenter> {
    Q_OBJECT

public:
    explicit MacNotchPresenter(QObject* parent = nullptr);
    ~MacNotchPresenter() override;

    MacNotchPresenter(const MacNotchPresenter&) = delete;
    MacNotchPresenter& operator=(const MacNotchPresenter&) = delete;

    // Whether the first screen has a housing (or the fake-notch switch gives one).
    static bool isAvailable();
    // Simulates a 185 x 32 pt housing on screens without one (off by default).
    static void setFakeNotch(bool enabled);

    bool install() override;
    void remove() override;
    double heightPt() const override;
    double devicePixelRatio() const override;
    void setWidthPt(double widthPt) override;
    void present(const QImage& image) override;
    bool isVisibleOnScreen() const override;
    void setMenu(const QList<MenuItem>& items) override;

    void setTabVisible(bool visible) override;
    void setDevices(const QList<AudioDevice>& devices, const QString& currentUid) override;
    double availableWidthPt() const override;
    bool isExpanded() const override;

    bool isTabVisible() const;
    void setExpanded(bool expanded);
    // Expands or collapses to follow the pointer.
    void reviewHover();
    // Moves the window to the frame of the current state.
    void applyFrame(bool animate);
    void startHoverWatch();
    void stopHoverWatch();
    // Rebuild request, then the menu from the middle of the panel's bottom edge.
    void showMenu();

    // For the AppKit companions.
    void emitClicked();
    void emitFrameDue();
    void emitMenuAction(const QString& actionId);
    // Reads the geometry again first.
    void emitGeometryChanged();
    void emitScreenConfigurationChanged();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace quilvaron
