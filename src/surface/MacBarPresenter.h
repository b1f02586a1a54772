#pragma once

#include "BarPresenter.h"
#include "ClockedPresenter.h"

#include <memory>

namespace quilvaron {

// The visualiser in the application's own item of the system menu bar: a
// status item whose button hosts a KTBarView, whose layer shows every frame.
// A click opens the application's menu as a context menu under the item. It
// can also tell whether macOS shows the item at all and whether the item lies
// under the camera housing of a notched display (isObscured), which the
// surface review uses to fall back to the notch panel. Made by
// BarPresenter::create. GUI thread only.
class MacBarPresenter final : public ClockedPresenter<BarPresenter> {
    Q_OBJECT

public:
    explicit MacBarPresenter(QObject* parent = nullptr);
    ~MacBarPresenter() override;

    bool install() override;
    void remove() override;
    double heightPt() const override;
    double devicePixelRatio() const override;
    void setWidthPt(double widthPt) override;
    void present(const QImage& image) override;
    bool prefersCompact() const override;
    bool isVisibleOnScreen() const override;
    bool isObscured() const override;
    void setMenu(const QList<MenuItem>& items) override;

    // Opens the menu built by the last setMenu under the item, and returns
    // once it has closed.
    void showMenu();

    // Called by the view and the hook.
    void emitFrameDue();
    // menuAboutToShow, then the menu, then clicked once it has closed.
    void emitClicked();
    void emitMenuAction(const QString& actionId);
    void emitMenuAboutToShow();
    void emitGeometryChanged();
    void emitScreenConfigurationChanged();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace quilvaron
