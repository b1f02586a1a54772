// The menu as the state implies it: rows, ids, details, check marks, enabled
// states and the conditions under which a row is there at all.
#include "MenuModel.h"
#include "QtPrinters.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace quilvaron;

namespace {

// One line per row: "-" for a separator, "title [id] (detail) *" for the rest,
// with * for a check mark and ~ for a disabled row.
QStringList rows(const QList<MenuItem>& items)
{
    QStringList lines;
    for (const MenuItem& item : items) {
        // A separator becomes a bare dash whatever its other fields hold, so a stray title or id
        // on one does not show up in the text.
        if (item.kind == MenuItem::Separator) {
            lines << QStringLiteral("-");
            continue;
        }
        QString line = item.title;
        // Parts are appended in a fixed order: id, detail, check mark, disabled mark. A disabled
        // row with an id and no detail reads "Check for Updates… [check-for-updates] ~". Children
        // are not walked, so a submenu needs its own rows() call.
        if (!item.id.isEmpty())
            line += QStringLiteral(" [%1]").arg(item.id);
        if (!item.detail.isEmpty())
            line += QStringLiteral(" (%1)").arg(item.detail);
        if (item.checked)
            line += QStringLiteral(" *");
        if (!item.enabled)
            line += QStringLiteral(" ~");
        lines << line;
    }
    return lines;
}

// Looks at one level only and returns the first row with that title, or null. The pointer leads
// into the list passed in, so that list has to stay alive and unchanged while the result is used.
const MenuItem* find(const QList<MenuItem>& items, const QString& title)
{
    for (const MenuItem& item : items)
        if (item.title == title)
            return &item;
    return nullptr;
}

// Returns the children by value, which lets callers pass the temporary result of buildMenuModel()
// directly. A missing title gives an empty list, the same as a submenu without rows, so
// comparisons against non-empty expectations catch both.
QList<MenuItem> childrenOf(const QList<MenuItem>& items, const QString& title)
{
    const MenuItem* found = find(items, title);
    return found ? found->children : QList<MenuItem>{};
}

AudioProcess process(const QString& name, float levelDb, bool audible = true, const QString& bundle = {})
{
    AudioProcess p;
    p.name = name;
    p.levelDb = levelDb;
    p.audible = audible;
    p.bundleId = bundle;
    return p;
}

AudioDevice device(const QString& uid, const QString& name, bool isDefault = false)
{
    AudioDevice d;
    d.uid = uid;
    d.name = name;
    d.isDefault = isDefault;
    return d;
}

// The common starting point: two devices with the speakers as default, no processes, and no
// source, update state or analytics state filled in. Each test changes just the fields it is
// about, so a change here shifts the expected rows of many tests at once.
MenuState laptop()
{
    MenuState state;
    state.devices = {device("SpeakersUID", "MacBook Pro Speakers", true), device("HeadphonesUID", "Headphones")};
    state.gradientId = QStringLiteral("signature");
    state.vizId = QStringLiteral("bars");
    state.loginItemSupported = true;
    state.welcomeAtStartup = true;
    return state;
}

} // namespace

// Compares the whole top level as one list, so a row that moves, vanishes or appears twice fails
// along with a wrong id or mark. "Playing (1)" comes from the single audible process below.
TEST(MenuModel, TheTopLevelWithEveryServiceThereInOrder)
{
    MenuState state = laptop();
    state.processes = {process("Music", -12)};
    state.inputEnabled = true;
    state.restartOffered = true;
    // False is different from leaving the field alone: here the update row is present but
    // disabled, while the next test, which does not touch the field, expects no such row.
    state.canCheckForUpdates = false;
    state.loginItemEnabled = true;
    state.analyticsEnabled = true;
    EXPECT_EQ(rows(buildMenuModel(state)), (QStringList{
                                               "Source (All system audio)",
                                               "Playing (1)",
                                               "-",
                                               "Appearance",
                                               "Include microphone input [toggle-input] *",
                                               "-",
                                               "System Audio Access… [request-permission]",
                                               "Restart quilvaron [restart]",
                                               "-",
                                               "Settings… [settings]",
                                               "Show Splash [show-splash]",
                                               "Check for Updates… [check-for-updates] ~",
                                               "Welcome to quilvaron… [welcome]",
                                               "-",
                                               "Open at Login [toggle-login] *",
                                               "Show Welcome at Startup [toggle-welcome-at-startup] *",
                                               "Send Anonymous Usage Data [toggle-analytics] *",
                                               "-",
                                               "Quit quilvaron [quit]",
                                           }));
}

TEST(MenuModel, RowsOfAbsentServicesAndOffersAreLeftOut)
{
    MenuState state = laptop();
    // Support decides whether the login row exists at all. The welcome flag on the next line works
    // differently: switching it off keeps its row and just removes the check mark.
    state.loginItemSupported = false;
    state.welcomeAtStartup = false;
    EXPECT_EQ(rows(buildMenuModel(state)), (QStringList{
                                               "Source (All system audio)",
                                               "-",
                                               "Appearance",
                                               "Include microphone input [toggle-input]",
                                               "-",
                                               "System Audio Access… [request-permission]",
                                               "-",
                                               "Settings… [settings]",
                                               "Show Splash [show-splash]",
                                               "Welcome to quilvaron… [welcome]",
                                               "-",
                                               "Show Welcome at Startup [toggle-welcome-at-startup]",
                                               "-",
                                               "Quit quilvaron [quit]",
                                           }))
        << "no audible process: the first separator follows Source directly";
}

// Complements the full listing above with the opposite values: an update checker that is ready
// enables its row, and analytics switched off leaves an unchecked row instead of removing it.
TEST(MenuModel, AReadyUpdateCheckerAndASwitchedOffAnalyticsClient)
{
    MenuState state = laptop();
    state.canCheckForUpdates = true;
    state.analyticsEnabled = false;
    // Held in a named variable because find() hands back pointers into this list.
    const QList<MenuItem> menu = buildMenuModel(state);
    // ASSERT rather than EXPECT, since the next line dereferences the result and a missing row
    // would crash the test instead of failing it.
    ASSERT_TRUE(find(menu, "Check for Updates…"));
    EXPECT_TRUE(find(menu, "Check for Updates…")->enabled);
    ASSERT_TRUE(find(menu, "Send Anonymous Usage Data"));
    EXPECT_FALSE(find(menu, "Send Anonymous Usage Data")->checked);
}

TEST(MenuModel, TheSourceSubmenuChecksTheCurrentDeviceAndNamesIt)
{
    // Each case gives the saved source, the text expected beside Source, and the full submenu. An
    // empty uid stands for all system audio, whose own row has the id "source:" with nothing after
    // the colon. The "(output)" detail marks the default device and stays with the speakers
    // whichever source is checked.
    const struct {
        const char* sourceUid;
        const char* detail;
        QStringList children;
    } cases[] = {
        {"", "All system audio",
         {"All system audio [source:] *", "-", "MacBook Pro Speakers [source:SpeakersUID] (output)",
          "Headphones [source:HeadphonesUID]"}},
        {"HeadphonesUID", "Headphones",
         {"All system audio [source:]", "-", "MacBook Pro Speakers [source:SpeakersUID] (output)",
          "Headphones [source:HeadphonesUID] *"}},
        // A saved device that is not there: nothing is checked.
        {"GoneUID", "All system audio",
         {"All system audio [source:]", "-", "MacBook Pro Speakers [source:SpeakersUID] (output)",
          "Headphones [source:HeadphonesUID]"}},
    };
    for (const auto& c : cases) {
        MenuState state = laptop();
        state.sourceUid = QString::fromUtf8(c.sourceUid);
        const QList<MenuItem> menu = buildMenuModel(state);
        EXPECT_EQ(menu.front().title, "Source");
        // The detail and the check mark are tested apart because they can disagree: for GoneUID
        // the detail falls back to "All system audio" while that row stays unchecked.
        EXPECT_EQ(menu.front().detail, c.detail) << c.sourceUid;
        EXPECT_EQ(rows(menu.front().children), c.children) << c.sourceUid;
    }

    MenuState none = laptop();
    none.devices.clear();
    EXPECT_EQ(rows(buildMenuModel(none).front().children), QStringList{"All system audio [source:] *"})
        << "no devices: no separator";
}

TEST(MenuModel, PlayingListsTheAudibleNamedApplicationsLoudestFirstThenByName)
{
    // In English order "alpha" comes before "Zebra"; by code points it would not.
    const QLocale before;
    // The default locale belongs to the whole process, so it is fixed here to make the name order
    // independent of the machine, and the one saved above is put back at the end of the test.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    MenuState state = laptop();
    // Five processes go in and three should come out. Music leads at -10 dB; the two at -20 dB
    // tie, so the name decides and alpha Player precedes Zebra Radio. The unnamed helper is the
    // loudest of all at -5, so it would head the list if the name check were lost.
    state.processes = {
        process("Zebra Radio", -20, true, "com.example.zebra"),
        process("Silent Notes", -30, false, "com.example.notes"), // named but not audible
        process("", -5, true, "com.example.helper"),             // audible but unnamed
        process("Music", -10, true, "com.apple.Music"),
        process("alpha Player", -20, true, "com.example.alpha"),
    };
    const QList<MenuItem> menu = buildMenuModel(state);
    const MenuItem* playing = find(menu, "Playing");
    ASSERT_TRUE(playing);
    EXPECT_EQ(playing->kind, MenuItem::Submenu);
    EXPECT_EQ(playing->detail, "3");
    EXPECT_EQ(rows(playing->children),
              (QStringList{"Music (playing) ~", "alpha Player (playing) ~", "Zebra Radio (playing) ~"}));
    QStringList icons;
    // These rows are there to be read, not clicked: plain actions without an id, and disabled as
    // the "~" above shows. Collecting the bundle ids in row order proves that each icon moved with
    // its name during sorting.
    for (const MenuItem& row : playing->children) {
        icons << row.iconBundleId;
        EXPECT_TRUE(row.id.isEmpty());
        EXPECT_EQ(row.kind, MenuItem::Action);
    }
    EXPECT_EQ(icons, (QStringList{"com.apple.Music", "com.example.alpha", "com.example.zebra"}));
    QLocale::setDefault(before);
}

TEST(MenuModel, NothingAudibleWithANameGivesNoPlayingRow)
{
    MenuState state = laptop();
    state.processes = {process("Silent Notes", -30, false), process("", -5, true)};
    const QList<MenuItem> menu = buildMenuModel(state);
    EXPECT_FALSE(find(menu, "Playing"));
    // Index 0 is Source, so a separator at index 1 shows that nothing took the place of the
    // missing Playing row.
    EXPECT_EQ(menu.at(1).kind, MenuItem::Separator);
}

// Uses a gradient and a look that differ from those in laptop(), so the check marks must come from
// the state. Gradient and look are checked independently, which is why two marks appear in
// separate sections, plus the one for the compact toggle.
TEST(MenuModel, AppearanceOffersThePresetsTheLooksAndTheDisplayOptions)
{
    MenuState state = laptop();
    state.gradientId = QStringLiteral("ember");
    state.vizId = QStringLiteral("ring");
    state.compact = true;
    EXPECT_EQ(rows(childrenOf(buildMenuModel(state), "Appearance")),
              (QStringList{"Signature [gradient:signature]", "Ember [gradient:ember] *", "Lagoon [gradient:lagoon]",
                           "Rainbow [gradient:rainbow]", "Adaptive mono [gradient:mono]", "-", "Bars [viz:bars]",
                           "Mirror [viz:mirror]", "Lines [viz:lines]", "Ring [viz:ring] *", "Terrain [viz:ridge]", "-",
                           "Compact strip [toggle-compact] *"}))
        << "strands unavailable: missing, the other looks in their order";
}

TEST(MenuModel, TheLookRowsFollowTheCurrentLook)
{
    // Strands availability adds or removes a row between Ring and Terrain without disturbing the
    // others. The check mark follows the look id, so "ridge" marks the row titled Terrain.
    const struct {
        const char* viz;
        bool strands;
        QStringList looks;
    } cases[] = {
        {"", false, {"Bars *", "Mirror", "Lines", "Ring", "Terrain"}}, // an empty look is bars
        {"bars", true, {"Bars *", "Mirror", "Lines", "Ring", "Strands", "Terrain"}},
        {"strands", true, {"Bars", "Mirror", "Lines", "Ring", "Strands *", "Terrain"}},
        {"ridge", false, {"Bars", "Mirror", "Lines", "Ring", "Terrain *"}},
        {"sparkles", false, {"Bars", "Mirror", "Lines", "Ring", "Terrain"}}, // unknown: nothing checked
    };
    for (const auto& c : cases) {
        MenuState state = laptop();
        state.vizId = QString::fromUtf8(c.viz);
        state.strandsAvailable = c.strands;
        QStringList looks;
        for (const MenuItem& row : childrenOf(buildMenuModel(state), "Appearance")) {
            // Appearance also holds gradients, separators and toggles; the id prefix singles out
            // the looks without relying on their position.
            if (row.id.startsWith("viz:")) {
                // A look's id is its title in lower case, so Ring gives viz:ring. Terrain is the
                // exception and keeps the id viz:ridge.
                EXPECT_EQ(row.id, "viz:" + (row.title == "Terrain" ? QStringLiteral("ridge") : row.title.toLower()));
                looks << row.title + (row.checked ? " *" : "");
            }
        }
        EXPECT_EQ(looks, c.looks) << c.viz;
    }
}

TEST(MenuModel, TheNotchRowsFollowTheNotchAndThePanel)
{
    // Availability decides whether the notch row exists, and shown both checks it and adds the
    // auto-hide row. An unreachable menu bar adds the "menu bar is full" detail whether or not the
    // panel is shown, as the third and fifth cases demonstrate.
    const struct {
        bool available;
        bool shown;
        bool unreachable;
        bool autoHide;
        QStringList tail;
    } cases[] = {
        {false, false, false, false, {"Compact strip [toggle-compact]"}},
        {true, false, false, false, {"Compact strip [toggle-compact]", "Draw in the notch [toggle-notch]"}},
        {true, false, true, false,
         {"Compact strip [toggle-compact]", "Draw in the notch [toggle-notch] (menu bar is full)"}},
        {true, true, false, true,
         {"Compact strip [toggle-compact]", "Draw in the notch [toggle-notch] *",
          "Hide notch panel when silent [toggle-auto-hide] *"}},
        {true, true, true, false,
         {"Compact strip [toggle-compact]", "Draw in the notch [toggle-notch] (menu bar is full) *",
          "Hide notch panel when silent [toggle-auto-hide]"}},
    };
    for (const auto& c : cases) {
        MenuState state = laptop();
        state.notchAvailable = c.available;
        state.notchShown = c.shown;
        state.barUnreachable = c.unreachable;
        state.notchAutoHide = c.autoHide;
        const QStringList appearance = rows(childrenOf(buildMenuModel(state), "Appearance"));
        // Keeps what follows the last separator, so the gradients and looks need not be repeated
        // in each case. Without a separator lastIndexOf() gives -1, and mid(0) would compare the
        // entire list and fail visibly.
        EXPECT_EQ(appearance.mid(appearance.lastIndexOf("-") + 1), c.tail)
            << c.available << c.shown << c.unreachable << c.autoHide;
    }
}
