// The controller's menu: built from the current state each time it is about
// to open, handed to every surface, and answered by action id.
#include "App.h"

#include "Analytics.h"
#include "AppUpdater.h"
#include "AudioController.h"
#include "AudioSource.h"
#include "DspWorker.h"
#include "MacNotchPresenter.h"
#include "MacUtilities.h"
#include "MenuModel.h"
#include "StrandRenderer.h"

#include <QCoreApplication>
#include <QHash>

namespace quilvaron {

// Takes a snapshot of the source, the settings and the surfaces, which buildMenuModel() turns into
// items. Without a capture source, updater or analytics client, the fields they would fill keep
// their defaults.
QList<MenuItem> App::buildMenu() const
{
    MenuState state;
    if (const AudioSource* source = captureSource()) {
        state.devices = source->audioDevices();
        state.sourceUid = source->sourceDeviceUid();
        state.processes = source->audioProcesses();
        state.inputEnabled = source->inputEnabled();
    }
    state.restartOffered = audioController && audioController->retryCount() >= 2;
    if (updater)
        state.canCheckForUpdates = updater->canCheckForUpdates();
    if (analytics)
        state.analyticsEnabled = analytics->enabled();
    state.strandsAvailable = StrandRenderer::isAvailable();
    state.loginItemSupported = launchAtLogin::supported();
    // The login item is queried only where it is supported; elsewhere it counts as off.
    state.loginItemEnabled = state.loginItemSupported && launchAtLogin::isEnabled();
    state.welcomeAtStartup = settings.welcomeAtStartup();
    state.gradientId = settings.gradientId();
    state.vizId = activeVizId();
    state.compact = settings.compact();
    state.notchAvailable = MacNotchPresenter::isAvailable();
    // Reports the panel that exists, not the saved wish. toggleNotch() tests the same pointer, so
    // the menu and its action agree.
    state.notchShown = notchSurface != nullptr;
    state.barUnreachable = barUnreachable;
    state.notchAutoHide = settings.notchAutoHide();
    return buildMenuModel(state);
}

void App::refreshMenu()
{
    // Built once and handed to each surface that has a presenter; the windowed surface has none
    // and is skipped.
    const QList<MenuItem> items = buildMenu();
    for (const auto& surface : surfaces) {
        if (surface->presenter)
            surface->presenter->setMenu(items);
    }
    // The cast below is unchecked, so notchSurface may only point to a surface whose presenter is
    // a PanelPresenter.
    if (notchSurface) {
        const AudioSource* source = captureSource();
        static_cast<PanelPresenter*>(notchSurface->presenter.get())
            ->setDevices(source ? source->audioDevices() : QList<AudioDevice>{},
                         source ? source->sourceDeviceUid() : QString());
    }
}

// Each answer does its effects in order. After a change to what is drawn,
// stopped clocks start again and the notch panel shows its tab
// (wakeSurfaces), as when sound returns.
struct App::MenuActions {
    static void chooseSource(App& app, const QString& uid)
    {
        // An empty uid means that no specific device was picked. The event says only whether one
        // was, not which.
        if (app.analytics)
            app.analytics->event(QStringLiteral("source_picked"), {{QStringLiteral("specific"), !uid.isEmpty()}});
        app.settings.setSourceDeviceUid(uid);
        if (AudioSource* source = app.captureSource()) {
            source->setSourceDeviceUid(uid); // a failed restart is the source's to report
            if (DspWorker* worker = app.dspWorker) {
                // Read after the switch, as the new device may run at another rate. The values are
                // copied into the lambda, which runs later on the DSP thread.
                const double rate = source->sampleRate();
                const uint epoch = source->formatEpoch();
                QMetaObject::invokeMethod(worker, [worker, rate, epoch] { worker->setFormat(rate, epoch); },
                                          Qt::QueuedConnection);
            }
        }
        app.wakeSurfaces();
    }

    static void chooseLook(App& app, const QString& look)
    {
        if (app.analytics) {
            app.analytics->event(QStringLiteral("look_changed"), {{QStringLiteral("look"), look}});
            app.analytics->property(QStringLiteral("look"), look);
        }
        app.settings.setVizStyle(look);
        // Each surface gets a visualiser of its own, and the new one is in place before the
        // surface is refreshed.
        for (const auto& surface : app.surfaces) {
            surface->visualiser = makeVisualiser(look);
            app.refreshSurface(*surface);
        }
        app.wakeSurfaces();
    }

    static void chooseGradient(App& app, const QString& id)
    {
        app.settings.setGradientId(id);
        // The next frame shows the new colours.
        for (const auto& surface : app.surfaces)
            app.rebuildStyle(*surface);
        app.wakeSurfaces();
    }

    static void quit(App&) { QCoreApplication::quit(); }
    static void restart(App&) { relaunchApp(); }
    static void showWelcome(App& app) { Q_EMIT app.welcomeRequested(); }
    static void showSplash(App& app) { Q_EMIT app.splashRequested(); }
    static void showSettings(App& app) { app.showSettings(); }

    static void checkForUpdates(App& app)
    {
        if (app.updater)
            app.updater->checkForUpdates();
    }

    static void toggleAnalytics(App& app)
    {
        if (app.analytics)
            app.analytics->setEnabled(!app.analytics->enabled());
        app.refreshMenu();
    }

    static void toggleNotch(App& app)
    {
        // Flips what is on screen rather than what is saved: if the panel is wanted but not shown,
        // the pointer is null and the setting is written as true again.
        app.settings.setUseNotchPanel(app.notchSurface == nullptr);
        app.barUnreachable = false;
        app.scheduleSurfaceReview();
    }

    static void toggleInput(App& app)
    {
        AudioSource* source = app.captureSource();
        if (!source)
            return;
        // Read before the switch, since afterwards the source may already report the new state.
        // From off, success stores true and failure stores false with a warning; from on, false is
        // stored.
        const bool was = source->inputEnabled();
        const bool ok = source->setInputEnabled(!was);
        // Switching off is stored as off whatever the source answers.
        app.settings.setInputEnabled(!was && ok);
        if (!was && !ok)
            qWarning("quilvaron: could not start input capture");
        app.onAudioBecameActive();
    }

    static void toggleLogin(App& app)
    {
        // Holds what setEnabled() answers, not what was asked for, and both the event and the
        // signal below carry that answer.
        const bool on = launchAtLogin::setEnabled(!launchAtLogin::isEnabled());
        if (app.analytics) {
            app.analytics->event(QStringLiteral("login_item_toggled"),
                                 {{QStringLiteral("on"), on ? QStringLiteral("1") : QStringLiteral("0")}});
        }
        Q_EMIT app.loginItemToggled(on);
        app.refreshMenu();
    }

    static void toggleCompact(App& app)
    {
        app.settings.setCompact(!app.settings.compact());
        for (const auto& surface : app.surfaces) {
            // The windowed surface has no presenter and is left as it is, whereas chooseLook()
            // refreshes it too.
            if (surface->presenter)
                app.refreshSurface(*surface);
        }
        app.wakeSurfaces();
    }

    static void toggleAutoHide(App& app)
    {
        app.settings.setNotchAutoHide(!app.settings.notchAutoHide());
        // The tab is shown whichever way the setting goes, so that switching auto-hide off cannot
        // leave it hidden.
        if (app.notchSurface)
            static_cast<PanelPresenter*>(app.notchSurface->presenter.get())->setTabVisible(true);
        app.onAudioBecameActive();
    }

    static void requestPermission(App& app)
    {
        // The outcome is not returned here; it arrives through the controller's permissionChanged
        // signal, which also refreshes the menu.
        if (app.audioController)
            app.audioController->requestPermission();
    }

    // The analytics event and the menu refresh follow from the setting's own
    // change signal.
    static void toggleWelcomeAtStartup(App& app)
    {
        app.settings.setWelcomeAtStartup(!app.settings.welcomeAtStartup());
    }

    using Fixed = void (*)(App&);

    // Matched exactly; any other id is ignored.
    static const QHash<QString, Fixed>& fixed()
    {
        // Built on the first call and then shared. The functions capture nothing and take the App
        // as an argument, so one table serves any instance. A new fixed action needs a row here
        // whose id equals the one in the menu model.
        static const QHash<QString, Fixed> table{
            {QStringLiteral("quit"), &quit},
            {QStringLiteral("restart"), &restart},
            {QStringLiteral("welcome"), &showWelcome},
            {QStringLiteral("settings"), &showSettings},
            {QStringLiteral("show-splash"), &showSplash},
            {QStringLiteral("check-for-updates"), &checkForUpdates},
            {QStringLiteral("toggle-notch"), &toggleNotch},
            {QStringLiteral("toggle-input"), &toggleInput},
            {QStringLiteral("toggle-login"), &toggleLogin},
            {QStringLiteral("toggle-compact"), &toggleCompact},
            {QStringLiteral("toggle-analytics"), &toggleAnalytics},
            {QStringLiteral("toggle-auto-hide"), &toggleAutoHide},
            {QStringLiteral("request-permission"), &requestPermission},
            {QStringLiteral("toggle-welcome-at-startup"), &toggleWelcomeAtStartup},
        };
        return table;
    }
};

void App::onMenuAction(const QString& actionId)
{
    // Ids with a prefix carry their value after the colon: "viz:ring" reaches chooseLook() as
    // "ring", and a bare "source:" reaches chooseSource() as an empty uid. No fixed id starts with
    // one of these prefixes, so testing them first hides none of the table's rows.
    static const QString source = QStringLiteral("source:");
    static const QString viz = QStringLiteral("viz:");
    static const QString gradient = QStringLiteral("gradient:");
    if (actionId.startsWith(source))
        return MenuActions::chooseSource(*this, actionId.mid(source.size()));
    if (actionId.startsWith(viz))
        return MenuActions::chooseLook(*this, actionId.mid(viz.size()));
    if (actionId.startsWith(gradient))
        return MenuActions::chooseGradient(*this, actionId.mid(gradient.size()));
    // The whole id has to match, including case, so "Quit" would do nothing.
    const auto found = MenuActions::fixed().constFind(actionId);
    if (found != MenuActions::fixed().cend())
        (*found)(*this);
}

} // namespace quilvaron
