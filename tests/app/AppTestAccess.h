/*
 * Lets tests drive an App's internals step by step, without its event loop. A test adds fake
 * surfaces, triggers single frames, refreshes or reviews, and then reads the resulting state. It
 * holds only a reference, so the App must outlive it.
 */
#pragma once

#include "App.h"
#include "DebugHud.h"
#include "FakePresenter.h"

#include <functional>
#include <memory>

namespace quilvaron {

// Reaches the controller's frame loop directly.
class AppTestAccess {
public:
    explicit AppTestAccess(App& app)
        : app(app)
    {
    }

    // Runs setUp on the fake before the App sees it, then hands over ownership. The returned
    // pointer is for looking only, and is null if the App did not keep the surface.
    test::FakePresenter* add(bool isPanel, std::function<void(test::FakePresenter&)> setUp = {})
    {
        auto presenter = std::make_unique<test::FakePresenter>();
        if (setUp)
            setUp(*presenter);
        test::FakePresenter* raw = presenter.get();
        const size_t before = app.surfaces.size();
        app.addSurface(std::move(presenter), isPanel);
        return app.surfaces.size() > before ? raw : nullptr;
    }

    // at() throws on an index past the end, so a wrong index fails clearly in each method that
    // goes through here.
    App::Surface& surface(size_t i = 0) { return *app.surfaces.at(i); }
    size_t surfaceCount() const { return app.surfaces.size(); }
    void frameDue(size_t i = 0) { app.onFrameDue(surface(i)); }
    void refresh(size_t i = 0) { app.refreshSurface(surface(i)); }
    void audioBecameActive() { app.onAudioBecameActive(); }
    // Sets the flag and nothing more; a test that wants the App to act on it calls review()
    // itself.
    void setBarUnreachable(bool on) { app.barUnreachable = on; }
    bool isBarSurface(size_t i) { return app.barSurface == &surface(i); }
    bool isNotchSurface(size_t i) { return app.notchSurface == &surface(i); }
    bool hasBarSurface() const { return app.barSurface != nullptr; }
    bool hasNotchSurface() const { return app.notchSurface != nullptr; }
    bool barUnreachable() const { return app.barUnreachable; }
    void review() { app.reviewSurfaces(); }
    QList<MenuItem> menu() const { return app.buildMenu(); }
    void menuAction(const QString& id) { app.onMenuAction(id); }
    void startWindowedSurface() { app.startWindowedSurface(); }
    void openDiagnosticsWindow() { app.openDiagnosticsWindow(); }
    const QHash<QString, RenderStyle::Bloom>& bloomByLook() const { return app.bloomByLook; }

private:
    App& app;
};

} // namespace quilvaron
