// The application's menu as plain records, decided from a snapshot of the
// state alone, so that every row can be checked without a running system.
#include "MenuModel.h"

#include "Palette.h"

#include <algorithm>

namespace quilvaron {
namespace {

// Used both for the first Source row and as the submenu's detail while no listed device is the
// chosen one.
const QString kAllSystemAudio = QStringLiteral("All system audio");

// The kind and the enabled state stay at MenuItem's defaults. Callers that need a detail, an icon
// or a disabled row set it on the result.
MenuItem action(const QString& title, const QString& id, bool checked = false)
{
    MenuItem item;
    item.title = title;
    item.id = id;
    item.checked = checked;
    return item;
}

MenuItem separator()
{
    MenuItem item;
    item.kind = MenuItem::Separator;
    return item;
}

MenuItem submenu(const QString& title, const QString& detail, QList<MenuItem> children)
{
    MenuItem item;
    item.kind = MenuItem::Submenu;
    item.title = title;
    item.detail = detail;
    item.children = std::move(children);
    return item;
}

// The row ids are "source:" followed by the device's uid, and the bare "source:" stands for all
// system audio, matching an empty sourceUid. If the chosen uid is not among the devices, no row is
// checked and the detail stays at the all-audio text.
MenuItem sourceMenu(const MenuState& state)
{
    QList<MenuItem> rows{action(kAllSystemAudio, QStringLiteral("source:"), state.sourceUid.isEmpty())};
    QString detail = kAllSystemAudio;
    if (!state.devices.isEmpty())
        rows.append(separator());
    for (const AudioDevice& device : state.devices) {
        const bool current = device.uid == state.sourceUid;
        MenuItem row = action(device.name, QStringLiteral("source:") + device.uid, current);
        // Marks the system's default device, whether or not it is the chosen source.
        if (device.isDefault)
            row.detail = QStringLiteral("output");
        rows.append(row);
        if (current)
            detail = device.name;
    }
    return submenu(QStringLiteral("Source"), detail, std::move(rows));
}

// The audible applications with a name, loudest first; equal levels by name.
QList<AudioProcess> playingApplications(const QList<AudioProcess>& processes)
{
    QList<AudioProcess> playing;
    std::copy_if(processes.begin(), processes.end(), std::back_inserter(playing),
                 [](const AudioProcess& p) { return p.audible && !p.name.isEmpty(); });
    std::sort(playing.begin(), playing.end(), [](const AudioProcess& a, const AudioProcess& b) {
        if (a.levelDb != b.levelDb)
            return a.levelDb > b.levelDb;
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    return playing;
}

// Information only: the rows carry no id and cannot be chosen.
MenuItem playingMenu(const QList<AudioProcess>& playing)
{
    QList<MenuItem> rows;
    rows.reserve(playing.size());
    for (const AudioProcess& process : playing) {
        MenuItem row = action(process.name, QString());
        row.detail = QStringLiteral("playing");
        row.iconBundleId = process.bundleId;
        row.enabled = false;
        rows.append(row);
    }
    // Read before the rows are moved into the submenu, since a moved-from list can no longer be
    // counted on for its size.
    const QString count = QString::number(rows.size());
    return submenu(QStringLiteral("Playing"), count, std::move(rows));
}

// Lists the colour presets, then the looks, then the switches for the strip and the notch. Preset
// and look ids carry a prefix, "gradient:" or "viz:", so one string tells both the kind of choice
// and its value.
MenuItem appearanceMenu(const MenuState& state)
{
    QList<MenuItem> rows;
    for (const Palette::Preset& preset : Palette::presets())
        rows.append(action(preset.name, QStringLiteral("gradient:") + preset.id, preset.id == state.gradientId));
    rows.append(separator());

    struct Look {
        const char* title;
        const char* id;
    };
    // An empty look is the bars look.
    const QString current = state.vizId.isEmpty() ? QStringLiteral("bars") : state.vizId;
    // Titles and ids may differ: the look shown as "Terrain" has the id "ridge", and it is the id
    // that is compared with the current look.
    const auto addLook = [&](const Look& look) {
        const QString id = QLatin1String(look.id);
        rows.append(action(QLatin1String(look.title), QStringLiteral("viz:") + id, current == id));
    };
    for (const Look& look : {Look{"Bars", "bars"}, Look{"Mirror", "mirror"}, Look{"Lines", "lines"},
                             Look{"Ring", "ring"}})
        addLook(look);
    // Added between Ring and Terrain, which is why Terrain is not part of the loop above.
    if (state.strandsAvailable)
        addLook({"Strands", "strands"});
    addLook({"Terrain", "ridge"});
    rows.append(separator());

    rows.append(action(QStringLiteral("Compact strip"), QStringLiteral("toggle-compact"), state.compact));
    // Without a notch the row is left out, and with it the note that the menu bar is full.
    if (state.notchAvailable) {
        MenuItem notch = action(QStringLiteral("Draw in the notch"), QStringLiteral("toggle-notch"), state.notchShown);
        if (state.barUnreachable)
            notch.detail = QStringLiteral("menu bar is full");
        rows.append(notch);
    }
    // Depends on the panel being shown, not merely available, so the row comes and goes with the
    // switch above it.
    if (state.notchShown) {
        rows.append(action(QStringLiteral("Hide notch panel when silent"), QStringLiteral("toggle-auto-hide"),
                           state.notchAutoHide));
    }
    return submenu(QStringLiteral("Appearance"), QString(), std::move(rows));
}

} // namespace

// Puts the rows together in groups divided by separators. Each group has at least one row that
// does not depend on the state, so leaving out optional rows never puts two separators side by
// side.
QList<MenuItem> buildMenuModel(const MenuState& state)
{
    QList<MenuItem> menu;
    // The longest menu: 5 separators and 14 rows, with Playing, Restart, updates, login and
    // analytics all present.
    menu.reserve(19);
    menu.append(sourceMenu(state));
    const QList<AudioProcess> playing = playingApplications(state.processes);
    // An empty Playing submenu is left out altogether.
    if (!playing.isEmpty())
        menu.append(playingMenu(playing));
    menu.append(separator());

    menu.append(appearanceMenu(state));
    menu.append(action(QStringLiteral("Include microphone input"), QStringLiteral("toggle-input"), state.inputEnabled));
    menu.append(separator());

    menu.append(action(QStringLiteral("System Audio Access…"), QStringLiteral("request-permission")));
    if (state.restartOffered)
        menu.append(action(QStringLiteral("Restart quilvaron"), QStringLiteral("restart")));
    menu.append(separator());

    menu.append(action(QStringLiteral("Settings…"), QStringLiteral("settings")));
    menu.append(action(QStringLiteral("Show Splash"), QStringLiteral("show-splash")));
    // Three cases: no value leaves the row out, false shows it greyed, and true lets it be chosen.
    if (state.canCheckForUpdates) {
        MenuItem updates = action(QStringLiteral("Check for Updates…"), QStringLiteral("check-for-updates"));
        updates.enabled = *state.canCheckForUpdates;
        menu.append(updates);
    }
    menu.append(action(QStringLiteral("Welcome to quilvaron…"), QStringLiteral("welcome")));
    menu.append(separator());

    if (state.loginItemSupported)
        menu.append(action(QStringLiteral("Open at Login"), QStringLiteral("toggle-login"), state.loginItemEnabled));
    menu.append(action(QStringLiteral("Show Welcome at Startup"), QStringLiteral("toggle-welcome-at-startup"),
                       state.welcomeAtStartup));
    // Here the value sets the check mark, not whether the row can be chosen: a present false gives
    // an unchecked row that can still be switched on.
    if (state.analyticsEnabled) {
        menu.append(action(QStringLiteral("Send Anonymous Usage Data"), QStringLiteral("toggle-analytics"),
                           *state.analyticsEnabled));
    }
    menu.append(separator());

    menu.append(action(QStringLiteral("Quit quilvaron"), QStringLiteral("quit")));
    return menu;
}

} // namespace quilvaron
