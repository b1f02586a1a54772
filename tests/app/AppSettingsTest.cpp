/*
 * Checks what an App takes from the settings store and the environment when it is built, without
 * ever starting it. Each test first writes through Settings or qputenv, then builds the App and
 * compares its parameters. The order matters, because the look groups and the strands override are
 * expected to be in place straight after construction. Both the store and the environment outlast
 * a single test, so the fixture clears them.
 */
#include "App.h"
#include "Settings.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <ostream>

using quilvaron::App;
using quilvaron::RenderStyle;
using quilvaron::Settings;

namespace {

const QString application = QStringLiteral("quilvaron");

class AppSettingsTest : public ::testing::Test {
protected:
    // Runs before each test, also for the parameterised class below, which inherits it. The
    // variable is removed here and again in the destructor, so an override neither comes in from
    // the shell nor passes to the next test.
    AppSettingsTest()
    {
        QSettings raw(QStringLiteral("Veltragonics"), application);
        raw.clear();
        raw.sync();
        qunsetenv("QUILVARON_STRANDS");
    }
    ~AppSettingsTest() override { qunsetenv("QUILVARON_STRANDS"); }
};

} // namespace

TEST_F(AppSettingsTest, ConstructionTakesTheSavedLookGroups)
{
    RenderStyle::Ring ring;
    ring.segments = 33;
    RenderStyle::Ridge ridge;
    ridge.rows = 12;
    RenderStyle::Lines lines;
    lines.gamma = 2.5;
    RenderStyle::Mirror mirror;
    mirror.damping = 0.5;
    RenderStyle::Strands strands;
    strands.twists = 4.0;
    {
        // The inner block closes this Settings before the App is built, so the App finds finished
        // values in the store.
        Settings saved(nullptr, application);
        saved.setRing(ring);
        saved.setRidge(ridge);
        saved.setLines(lines);
        saved.setMirror(mirror);
        saved.setStrands(strands);
    }
    App app(App::Options{});
    EXPECT_EQ(app.ringParameters(), ring);
    EXPECT_EQ(app.ridgeParameters(), ridge);
    EXPECT_EQ(app.linesParameters(), lines);
    EXPECT_EQ(app.mirrorParameters(), mirror);
    EXPECT_EQ(app.strandsParameters(), strands);
}

TEST_F(AppSettingsTest, FreshStoreGivesBuiltInGroupsAndGlowOnlyForRingAndLines)
{
    App app(App::Options{});
    EXPECT_EQ(app.strandsParameters(), RenderStyle::Strands{});
    EXPECT_EQ(app.ringParameters(), RenderStyle::Ring{});
    for (const char* id : {"bars", "mirror", "lines", "ring", "strands", "ridge"}) {
        const QString look = QString::fromLatin1(id);
        SCOPED_TRACE(look.toStdString());
        // The comparison covers the whole struct: ring and lines may differ from a default Bloom
        // in the enabled flag and in nothing else.
        RenderStyle::Bloom expected;
        expected.enabled = look == "ring" || look == "lines";
        EXPECT_EQ(app.bloomFor(look), expected);
    }
}

TEST_F(AppSettingsTest, BuiltInBloomIsOnForExactlyRingAndLines)
{
    EXPECT_TRUE(App::defaultBloomFor("ring").enabled);
    EXPECT_TRUE(App::defaultBloomFor("lines").enabled);
    // Look ids are matched exactly, so "Ring" with a capital gets no glow, just like an empty or
    // unknown id.
    for (const char* look : {"bars", "mirror", "strands", "ridge", "Ring", "", "spiral"})
        EXPECT_FALSE(App::defaultBloomFor(QString::fromLatin1(look)).enabled) << look;
    RenderStyle::Bloom ring = App::defaultBloomFor("ring");
    ring.enabled = false;
    EXPECT_EQ(ring, RenderStyle::Bloom{});
}

TEST_F(AppSettingsTest, SavedBloomOfEachLookReplacesItsBuiltInOne)
{
    RenderStyle::Bloom bars;
    bars.enabled = true;
    bars.intensity = 1.0;
    RenderStyle::Bloom ringOff;
    ringOff.enabled = false;
    ringOff.radius = 5.0;
    {
        Settings saved(nullptr, application);
        saved.setBloom("bars", bars);
        saved.setBloom("ring", ringOff);
    }
    App app(App::Options{});
    EXPECT_EQ(app.bloomFor("bars"), bars);
    EXPECT_EQ(app.bloomFor("ring"), ringOff);
    // Nothing was saved for lines, so it keeps its built-in glow; saving one look leaves the
    // others alone. An unknown id falls back to a default Bloom.
    EXPECT_TRUE(app.bloomFor("lines").enabled);
    EXPECT_EQ(app.bloomFor("a look of tomorrow"), RenderStyle::Bloom{});
}

// One value of the environment variable and the strand count it must give when 90 is saved.
struct StrandsOverride {
    const char* value;
    int expectedWithSaved90;
};

// GoogleTest finds this function by the argument's type and uses it to show the parameter in its
// output, instead of printing the struct's raw bytes.
void PrintTo(const StrandsOverride& value, std::ostream* out)
{
    *out << '"' << value.value << '"';
}

class AppStrandsOverride : public AppSettingsTest, public ::testing::WithParamInterface<StrandsOverride> { };

TEST_P(AppStrandsOverride, AppliesToThisRunOnlyWhenAPositiveNumber)
{
    const StrandsOverride c = GetParam();
    RenderStyle::Strands saved;
    saved.count = 90;
    Settings(nullptr, application).setStrands(saved);

    qputenv("QUILVARON_STRANDS", c.value);
    App app(App::Options{});
    EXPECT_EQ(app.strandsParameters().count, c.expectedWithSaved90);
    EXPECT_EQ(app.settingsStore().strands().count, 90) << "the override is never saved";
}

// A positive number wins over the saved 90, and the prefix in "0x10" makes it hexadecimal, so it
// gives 16. Zero, a negative number, a word and an empty value all leave the 90.
INSTANTIATE_TEST_SUITE_P(Values, AppStrandsOverride,
                         ::testing::Values(StrandsOverride{"300", 300}, StrandsOverride{"1", 1},
                                           StrandsOverride{"0x10", 16}, StrandsOverride{"0", 90},
                                           StrandsOverride{"-4", 90}, StrandsOverride{"lots", 90},
                                           StrandsOverride{"", 90}));

TEST_F(AppSettingsTest, StrandsOverrideLeavesAnAbsentKeyAbsent)
{
    qputenv("QUILVARON_STRANDS", "300");
    {
        App app(App::Options{});
        EXPECT_EQ(app.strandsParameters().count, 300);
    }
    // Had the override been written to the store, the next run would start with 300 strands. The
    // key must stay absent, so that the App built without the variable gets the built-in 64.
    EXPECT_FALSE(QSettings(QStringLiteral("Veltragonics"), application).contains("strands/count"));
    qunsetenv("QUILVARON_STRANDS");
    App next(App::Options{});
    EXPECT_EQ(next.strandsParameters().count, 64);
}
