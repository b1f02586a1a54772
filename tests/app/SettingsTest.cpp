/*
 * Tests how the settings store keeps values, falls back to defaults, announces changes and flushes
 * to its INI file. The fixture tests share one file, which is emptied for each test, and look at
 * it in three ways: through the store under test, through a separate QSettings object, or as raw
 * bytes. The choice matters, because a second QSettings object on the same file shares pending
 * writes with the store and flushes them. Two tests run without the fixture: one puts a FIFO, a
 * folder or a link where a settings file belongs, the other kills a writer process and checks what
 * is left on disk.
 */
#include "LogCapture.h"
#include "Settings.h"
#include "SettingsRounds.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>
#include <QProcess>
#include <QSettings>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include <csignal>

#include <sys/stat.h>

using quilvaron::RenderStyle;
using quilvaron::Settings;

namespace {

// Both names have to match the ones the store uses itself, or the raw QSettings objects below
// would look at a different file.
const QString organisation = QStringLiteral("Veltragonics");
const QString application = QStringLiteral("quilvaron");

// Counts every emission of every signal the store declares.
class AllSignals {
public:
    explicit AllSignals(const Settings& settings)
    {
        // Starting at methodOffset() leaves out the signals inherited from QObject, such as
        // destroyed and objectNameChanged, so the total covers the store's own signals alone. A
        // signal added to the store later is picked up without a change here.
        const QMetaObject& meta = Settings::staticMetaObject;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            if (meta.method(i).methodType() == QMetaMethod::Signal)
                spies.push_back(std::make_unique<QSignalSpy>(&settings, meta.method(i)));
    }

    qsizetype count() const
    {
        // The total is a running one since construction. A test that wants to ignore its own
        // preparations has to make this object after them.
        qsizetype total = 0;
        for (const auto& spy : spies)
            total += spy->count();
        return total;
    }

private:
    // The spies are held by pointer because a QSignalSpy is a QObject and can be neither copied
    // nor moved into a vector.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

// Relies on XDG_CONFIG_HOME being set for the test process; with the variable unset the path would
// start at the root folder.
QString storePath()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Veltragonics/quilvaron.conf");
}

// Read straight from the file: any QSettings object made here would flush
// the pending writes it shares with the store under test.
QByteArray fileOnDisk()
{
    QFile file(storePath());
    // A file that is missing or cannot be opened reads as empty, so a check that some text is
    // absent also passes when nothing has been written yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The member store is built before the constructor body runs, so clearStore() empties the file
// with that store already open. This works because QSettings objects on the same file in one
// process share their contents: the store sees the keys disappear at once.
class SettingsTest : public ::testing::Test {
protected:
    SettingsTest() { clearStore(); }

    static void clearStore()
    {
        // Clearing removes what an earlier test left behind, and sync() takes the removal to disk,
        // so that the raw reads of fileOnDisk() start clean too.
        QSettings raw(organisation, application);
        raw.clear();
        raw.sync();
    }

    // Asking has a side effect: the temporary QSettings flushes pending writes when it is
    // destroyed. It shows whether a key exists, but is no use for telling when the store wrote to
    // disk; fileOnDisk() is there for that.
    static bool stored(const QString& key) { return QSettings(organisation, application).contains(key); }

    // Goes past the store's setters, which lets a test plant values of the wrong type or out of
    // range, or a single key of a group.
    static void storeRaw(const QString& key, const QVariant& value)
    {
        QSettings raw(organisation, application);
        raw.setValue(key, value);
        raw.sync();
    }

    // Settings values are read afresh from disk by a store made after the writes.
    std::unique_ptr<Settings> reopened() { return std::make_unique<Settings>(nullptr, application); }

    Settings settings{nullptr, application};
};

// This and the five functions below fill in the fields of a group that have a key in the file, and
// leave fields without one, such as points, at their defaults. A whole group can therefore be
// compared with == after a round trip. A field that gains a key should be given a non-default
// value here, or losing it would go unnoticed.
RenderStyle::Strands changedStrands()
{
    RenderStyle::Strands s;
    s.count = 300;
    s.radius = 0.2;
    s.thicknessPt = 1.25;
    s.fill = 2.0;
    s.tiltDegrees = -12.5;
    s.twists = 3.0;
    s.spinRate = 0.1;
    s.opacity = 0.5;
    s.audioGain = 1.9;
    return s;
}

RenderStyle::Ridge changedRidge()
{
    RenderStyle::Ridge r;
    r.rows = 90;
    r.subdivision = 5;
    r.columnStride = 0;
    // One third has no exact decimal form, so the exact comparison after the round trip also shows
    // that the text in the file keeps full double precision.
    r.depth = 1.0 / 3.0;
    r.amplitude = 0.5;
    r.lineWidthPt = 1.1;
    return r;
}

RenderStyle::Lines changedLines()
{
    RenderStyle::Lines l;
    l.count = 12;
    l.widthPt = 1.5;
    l.verticalInset = 0.2;
    l.heightResponse = 0.75;
    l.floorLevel = 0.01;
    l.gamma = 2.2;
    l.attack = 0.5;
    l.release = 0.05;
    return l;
}

RenderStyle::Mirror changedMirror()
{
    RenderStyle::Mirror m;
    m.count = 7;
    m.widthPt = 2.5;
    m.verticalInset = 0.3;
    m.stiffness = 0.4;
    m.damping = 0.6;
    m.minHalfPt = 1.5;
    return m;
}

RenderStyle::Ring changedRing()
{
    RenderStyle::Ring r;
    r.segments = 64;
    r.baseRadius = 0.5;
    r.reach = 0.3;
    r.lineWidthPt = 2.0;
    r.separation = 0.1;
    r.constantOffset = 0.07;
    r.fillOpacity = 0.2;
    r.margin = 0.05;
    r.layerOpacity = 0.4;
    r.stiffness = 0.3;
    r.damping = 0.7;
    return r;
}

RenderStyle::Bloom changedBloom()
{
    RenderStyle::Bloom b;
    b.enabled = true;
    b.threshold = 0.5;
    b.knee = 0.1;
    b.intensity = 1.0;
    b.radius = 6.0;
    b.dispersion = 0.0;
    b.radialBlur = 0.3;
    b.rayLength = 0.9;
    b.rayDecay = 0.5;
    return b;
}

} // namespace

TEST_F(SettingsTest, FreshStoreGivesEveryDefault)
{
    EXPECT_EQ(settings.gradientId(), "signature");
    EXPECT_EQ(settings.vizStyle(), "bars");
    EXPECT_FALSE(settings.compact());
    EXPECT_TRUE(settings.inputEnabled());
    EXPECT_TRUE(settings.sourceDeviceUid().isEmpty());
    EXPECT_TRUE(settings.halfRateOnBattery());
    EXPECT_TRUE(settings.notchAutoHide());
    EXPECT_TRUE(settings.useNotchPanel());
    EXPECT_FALSE(settings.welcomeShown());
    EXPECT_TRUE(settings.welcomeAtStartup());
    EXPECT_EQ(settings.strands(), RenderStyle::Strands{});
    EXPECT_EQ(settings.ridge(), RenderStyle::Ridge{});
    EXPECT_EQ(settings.lines(), RenderStyle::Lines{});
    EXPECT_EQ(settings.mirror(), RenderStyle::Mirror{});
    EXPECT_EQ(settings.ring(), RenderStyle::Ring{});
    // The caller's own defaults come back whole, which shows that no bloom key is stored;
    // comparing with a plain Bloom would not tell a stored default from an absent key.
    EXPECT_EQ(settings.bloom("ring", changedBloom()), changedBloom());
}

TEST_F(SettingsTest, LivesInTheNativeStoreOfTheOrganisation)
{
    EXPECT_EQ(QSettings(organisation, application).fileName(), storePath());
    {
        // The inner scope matters: destroying the writer flushes it, and only then does the raw
        // read look at the file. The key is matched without its group because the INI format puts
        // the group in a section heading of its own.
        Settings writer(nullptr, application);
        writer.setVizStyle("ring");
    }
    EXPECT_TRUE(fileOnDisk().contains("visualiser=ring"));
}

TEST_F(SettingsTest, EverythingSurvivesARoundTripThroughTheFile)
{
    {
        // The writer must be gone before the reader is made, so that its destructor has flushed
        // the values.
        Settings writer(nullptr, application);
        writer.setGradientId("ember");
        writer.setVizStyle("ridge");
        writer.setCompact(true);
        writer.setInputEnabled(false);
        writer.setSourceDeviceUid("BuiltInSpeakerDevice");
        writer.setHalfRateOnBattery(false);
        writer.setNotchAutoHide(false);
        writer.setUseNotchPanel(false);
        writer.setWelcomeShown();
        writer.setWelcomeAtStartup(false);
        writer.setStrands(changedStrands());
        writer.setRidge(changedRidge());
        writer.setLines(changedLines());
        writer.setMirror(changedMirror());
        writer.setRing(changedRing());
        writer.setBloom("lines", changedBloom());
    }
    const auto reader = reopened();
    EXPECT_EQ(reader->gradientId(), "ember");
    EXPECT_EQ(reader->vizStyle(), "ridge");
    EXPECT_TRUE(reader->compact());
    EXPECT_FALSE(reader->inputEnabled());
    EXPECT_EQ(reader->sourceDeviceUid(), "BuiltInSpeakerDevice");
    EXPECT_FALSE(reader->halfRateOnBattery());
    EXPECT_FALSE(reader->notchAutoHide());
    EXPECT_FALSE(reader->useNotchPanel());
    EXPECT_TRUE(reader->welcomeShown());
    EXPECT_FALSE(reader->welcomeAtStartup());
    EXPECT_EQ(reader->strands(), changedStrands());
    EXPECT_EQ(reader->ridge(), changedRidge());
    EXPECT_EQ(reader->lines(), changedLines());
    EXPECT_EQ(reader->mirror(), changedMirror());
    EXPECT_EQ(reader->ring(), changedRing());
    EXPECT_EQ(reader->bloom("lines", RenderStyle::Bloom{}), changedBloom());
    // Bloom was stored for lines alone, so another look still gives the fallback passed in.
    EXPECT_EQ(reader->bloom("ring", RenderStyle::Bloom{}), RenderStyle::Bloom{});
}

namespace {

// A setter with a change signal: a new value is written and announced once,
// the same value again is neither.
template <typename Value, typename Setter, typename Signal>
void expectAnnouncedChange(Settings& settings, const QString& key, Setter set, Signal signal, const Value& defaultValue,
                           const Value& other)
{
    SCOPED_TRACE(key.toStdString());
    // Expects the key to be absent and the setting at its default on entry. The spy on the one
    // signal gives access to the announced value, while the count over all signals shows that no
    // other signal went out with it. For compact the steps are false (0 signals), true (1), true
    // again (still 1), false (2 on its own signal).
    QSignalSpy spy(&settings, signal);
    AllSignals all(settings);

    (settings.*set)(defaultValue);
    EXPECT_EQ(all.count(), 0);
    EXPECT_FALSE(QSettings(organisation, application).contains(key)) << "a default leaves the key absent";

    (settings.*set)(other);
    // An assertion, not an expectation, because the next line reads the first recorded emission
    // and there must be one. It leaves this helper only; the calls after it in the test still run.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<Value>(), other);
    EXPECT_EQ(all.count(), 1);
    EXPECT_TRUE(QSettings(organisation, application).contains(key));

    (settings.*set)(other);
    EXPECT_EQ(all.count(), 1);

    (settings.*set)(defaultValue);
    EXPECT_EQ(spy.count(), 2);
    // Going back to the default counts as a change like any other, and the signal carries the
    // default value.
    EXPECT_EQ(spy.at(1).at(0).value<Value>(), defaultValue);
}

} // namespace

TEST_F(SettingsTest, ChangesAreAnnouncedOnceAndEqualValuesNotAtAll)
{
    expectAnnouncedChange<QString>(settings, "appearance/gradient", &Settings::setGradientId,
                                   &Settings::gradientIdChanged, "signature", "lagoon");
    expectAnnouncedChange<QString>(settings, "appearance/visualiser", &Settings::setVizStyle,
                                   &Settings::vizStyleChanged, "bars", "ring");
    expectAnnouncedChange<bool>(settings, "appearance/compact", &Settings::setCompact, &Settings::compactChanged,
                                false, true);
    expectAnnouncedChange<QString>(settings, "audio/sourceDeviceUid", &Settings::setSourceDeviceUid,
                                   &Settings::sourceDeviceUidChanged, QString(), "usb-dac");
    expectAnnouncedChange<bool>(settings, "notch/autoHide", &Settings::setNotchAutoHide,
                                &Settings::notchAutoHideChanged, true, false);
    expectAnnouncedChange<bool>(settings, "notch/usePanel", &Settings::setUseNotchPanel,
                                &Settings::useNotchPanelChanged, true, false);
    expectAnnouncedChange<bool>(settings, "app/welcomeAtStartup", &Settings::setWelcomeAtStartup,
                                &Settings::welcomeAtStartupChanged, true, false);
}

TEST_F(SettingsTest, IdsCompareCaseSensitively)
{
    settings.setVizStyle("ring");
    // Made after the first call, so the single emission counted belongs to the change from ring to
    // Ring, which differ in case alone.
    QSignalSpy spy(&settings, &Settings::vizStyleChanged);
    settings.setVizStyle("Ring");
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(settings.vizStyle(), "Ring");
}

TEST_F(SettingsTest, MicrophoneHalfRateAndWelcomeShownAreWrittenSilently)
{
    AllSignals all(settings);
    settings.setInputEnabled(true);
    // The default is true, so setting true changes nothing and leaves no key. The half-rate setter
    // below differs: it stores its key even when given the default.
    EXPECT_FALSE(stored("audio/inputEnabled")) << "compared with the default first";
    settings.setInputEnabled(false);
    EXPECT_FALSE(settings.inputEnabled());

    settings.setHalfRateOnBattery(true);
    EXPECT_TRUE(stored("power/halfRateOnBattery")) << "written without comparing";
    settings.setHalfRateOnBattery(false);
    EXPECT_FALSE(settings.halfRateOnBattery());

    settings.setWelcomeShown();
    EXPECT_TRUE(settings.welcomeShown());
    // One count taken at the end covers all the setter calls above, both those that changed a
    // value and those that did not.
    EXPECT_EQ(all.count(), 0);
}

TEST_F(SettingsTest, OnlyTheWelcomeKeysReachTheDiskAtOnce)
{
    settings.setVizStyle("mirror");
    // Has to read the raw file, since stored() would flush the value and spoil the check. No event
    // loop runs here either, which would let QSettings write its pending changes by itself.
    EXPECT_FALSE(fileOnDisk().contains("visualiser=mirror"));

    settings.setWelcomeShown();
    EXPECT_TRUE(fileOnDisk().contains("welcomeShown=true"));

    bool onDiskWhenAnnounced = false;
    // The lambda runs directly inside the setter, at the moment of the signal. Reading the file
    // there proves the order, flush first and announce second; a check after the setter returned
    // could not tell the two orders apart.
    QObject::connect(&settings, &Settings::welcomeAtStartupChanged, [&] {
        onDiskWhenAnnounced = fileOnDisk().contains("welcomeAtStartup=false");
    });
    settings.setWelcomeAtStartup(false);
    EXPECT_TRUE(onDiskWhenAnnounced);
}

TEST_F(SettingsTest, GroupSettersWriteTheirKeysAndAnnounceOnce)
{
    // The groups are set to their plain defaults on purpose. Unlike the single-value setters,
    // these do not compare first: six calls give six signals, and the keys are written although no
    // value differs from its default.
    QSignalSpy spy(&settings, &Settings::visualiserParametersChanged);
    AllSignals all(settings);
    settings.setStrands(RenderStyle::Strands{});
    settings.setRidge(RenderStyle::Ridge{});
    settings.setLines(RenderStyle::Lines{});
    settings.setMirror(RenderStyle::Mirror{});
    settings.setRing(RenderStyle::Ring{});
    settings.setBloom("bars", RenderStyle::Bloom{});
    EXPECT_EQ(spy.count(), 6);
    EXPECT_EQ(all.count(), 6);

    QSettings raw(organisation, application);
    // The 49 keys are the file format: 9 for strands, 6 for ridge, 8 for lines, 6 for mirror, 11
    // for ring and 9 for the bloom of one look. Comparing the full list catches a renamed or
    // missing key as well as an extra one. Both lists are sorted because the order carries no
    // meaning.
    const QStringList expected{
        "strands/count", "strands/radius", "strands/thicknessPt", "strands/fill", "strands/tiltDegrees",
        "strands/twists", "strands/spinRate", "strands/opacity", "strands/audioGain", "ridge/rows",
        "ridge/subdivision", "ridge/columnStride", "ridge/depth", "ridge/amplitude", "ridge/lineWidthPt",
        "lines/count", "lines/widthPt", "lines/verticalInset", "lines/heightResponse", "lines/floorLevel",
        "lines/gamma", "lines/attack", "lines/release", "mirror/count", "mirror/widthPt", "mirror/verticalInset",
        "mirror/stiffness", "mirror/damping", "mirror/minHalfPt", "ring/segments", "ring/baseRadius", "ring/reach",
        "ring/lineWidthPt", "ring/separation", "ring/constantOffset", "ring/fillOpacity", "ring/margin",
        "ring/layerOpacity", "ring/stiffness", "ring/damping", "bloom/bars/enabled", "bloom/bars/threshold",
        "bloom/bars/knee", "bloom/bars/intensity", "bloom/bars/radius", "bloom/bars/dispersion",
        "bloom/bars/radialBlur", "bloom/bars/rayLength", "bloom/bars/rayDecay"};
    QStringList keys = raw.allKeys();
    keys.sort();
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(keys, sortedExpected);
}

TEST_F(SettingsTest, FieldsWithoutAKeyAreNeverStored)
{
    // Rows is the one field changed here that has a key. Reading back a default ridge with rows at
    // 12 shows that the other eight changes were dropped, just as strands.points returns to 200
    // instead of 17.
    RenderStyle::Ridge ridge;
    ridge.spread = 0.5;
    ridge.rowStride = 3;
    ridge.antialias = false;
    ridge.columnOpacity = 0.9;
    ridge.baseline = 0.5;
    ridge.horizon = 0.9;
    ridge.skew = -0.2;
    ridge.fadeExponent = 3.0;
    ridge.rows = 12;
    settings.setRidge(ridge);
    RenderStyle::Strands strands;
    strands.points = 17;
    settings.setStrands(strands);

    RenderStyle::Ridge expected;
    expected.rows = 12;
    EXPECT_EQ(settings.ridge(), expected);
    EXPECT_EQ(settings.strands().points, 200);
}

TEST_F(SettingsTest, BloomIsKeptPerLookWithTheCallersDefaultsAsFallback)
{
    RenderStyle::Bloom defaults;
    defaults.enabled = true;
    defaults.intensity = 9.0;
    EXPECT_EQ(settings.bloom("ring", defaults), defaults);

    settings.setBloom("ring", changedBloom());
    EXPECT_EQ(settings.bloom("ring", defaults), changedBloom());
    // Asking again with different defaults gives the same answer, so each field really came from
    // the store and none from the fallback.
    EXPECT_EQ(settings.bloom("ring", RenderStyle::Bloom{}), changedBloom());
    EXPECT_EQ(settings.bloom("mirror", defaults), defaults);
    EXPECT_EQ(settings.bloom("a look of tomorrow", defaults), defaults);

    // A partly stored set falls back field by field.
    storeRaw("bloom/mirror/knee", 0.75);
    // Only knee is in the file, so the expected set takes 0.75 from there and keeps the caller's
    // enabled flag and intensity of 9.0.
    RenderStyle::Bloom partly = defaults;
    partly.knee = 0.75;
    EXPECT_EQ(reopened()->bloom("mirror", defaults), partly);
}

TEST_F(SettingsTest, ResetForgetsLookParametersOnly)
{
    settings.setVizStyle("ring");
    settings.setCompact(true);
    settings.setStrands(changedStrands());
    settings.setRidge(changedRidge());
    settings.setLines(changedLines());
    settings.setMirror(changedMirror());
    settings.setRing(changedRing());
    settings.setBloom("ring", changedBloom());
    settings.setBloom("strands", changedBloom());

    // The spies are made after the setters above, so they count the reset alone. It clears five
    // groups and the bloom of two looks, yet announces this once.
    QSignalSpy spy(&settings, &Settings::visualiserParametersChanged);
    AllSignals all(settings);
    settings.resetVisualiserParameters();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(all.count(), 1);

    const RenderStyle::Bloom defaults;
    EXPECT_EQ(settings.strands(), RenderStyle::Strands{});
    EXPECT_EQ(settings.ridge(), RenderStyle::Ridge{});
    EXPECT_EQ(settings.lines(), RenderStyle::Lines{});
    EXPECT_EQ(settings.mirror(), RenderStyle::Mirror{});
    EXPECT_EQ(settings.ring(), RenderStyle::Ring{});
    EXPECT_EQ(settings.bloom("ring", defaults), defaults);
    EXPECT_EQ(settings.bloom("strands", defaults), defaults);
    // The chosen look and the compact flag are not look parameters and have to outlive the reset.
    EXPECT_EQ(settings.vizStyle(), "ring");
    EXPECT_TRUE(settings.compact());
}

TEST_F(SettingsTest, OddStoredValuesAreReadByPlainConversionWithoutRangeChecks)
{
    storeRaw("strands/count", "many");
    storeRaw("lines/gamma", "steep");
    storeRaw("ring/segments", 5000);
    storeRaw("mirror/count", -5);
    storeRaw("ridge/depth", "2.5");
    storeRaw("appearance/visualiser", "spiral");
    storeRaw("appearance/gradient", "Ember");
    const auto store = reopened();
    // Text that is no number converts to zero, not to the field's default; the default applies
    // when the key is absent. So "many" gives 0 and "steep" gives 0.0, while the text "2.5" reads
    // as 2.5 and 5000 and -5 pass through unchanged.
    EXPECT_EQ(store->strands().count, 0) << "the looks clamp what they draw";
    EXPECT_EQ(store->lines().gamma, 0.0);
    EXPECT_EQ(store->ring().segments, 5000);
    EXPECT_EQ(store->mirror().count, -5);
    EXPECT_EQ(store->ridge().depth, 2.5);
    EXPECT_EQ(store->vizStyle(), "spiral");
    EXPECT_EQ(store->gradientId(), "Ember");
    EXPECT_EQ(store->strands().radius, 0.12) << "other fields are untouched";
}

// Something other than a regular file where a settings file belongs: the run
// works on the defaults, keeps what it sets in memory, says so once a run and
// never reads or replaces that file.
TEST(SettingsSpecialFile, IsNeitherReadNorReplaced)
{
    const QString folder = qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Veltragonics");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString appFile = folder + QStringLiteral("/quilvaron.conf");
    const QString orgFile = folder + QStringLiteral(".conf");
    // Earlier tests may have left a regular file here, and mkfifo, mkdir and link all fail on a
    // path that exists.
    QFile::remove(appFile);

    // Pairs a way to create the odd file with a check that it is still the same kind of thing
    // afterwards.
    struct Case {
        const char* name;
        QString path;
        std::function<bool(const QString&)> make;
        std::function<bool(const QFileInfo&)> unchanged;
    };
    const auto fifo = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    const auto isFifo = [](const QFileInfo& info) {
        struct stat status = {};
        // lstat looks at the path itself without opening it; opening a FIFO to read would block
        // for want of a writer.
        return ::lstat(QFile::encodeName(info.filePath()).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
    };
    const Case cases[] = {
        {"a FIFO", appFile, fifo, isFifo},
        {"a folder", appFile, [](const QString& path) { return QDir().mkdir(path); },
         [](const QFileInfo& info) { return info.isDir() && QDir(info.filePath()).isEmpty(); }},
        {"a link to an endless device", appFile, [](const QString& path) { return QFile::link("/dev/zero", path); },
         [](const QFileInfo& info) { return info.isSymLink() && info.symLinkTarget() == "/dev/zero"; }},
        {"a FIFO as the organisation's file", orgFile, fifo, isFifo},
    };
    // Paths already warned about. The first three cases share one path, so the warning is expected
    // in the first case and not in the next two; the organisation's file is a new path and brings
    // its own warning.
    QStringList told;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make(c.path));
        // Clears the path for the next case, even when an assertion leaves the test early.
        // QFile::remove() takes away the FIFO or the link itself but fails on a folder, hence
        // rmdir, which in turn works only while the folder is empty.
        const auto cleanUp = qScopeGuard([&c] {
            if (!QFile::remove(c.path))
                QDir().rmdir(c.path);
        });
        // The System flag is needed for the FIFO to be listed at all. The listing is compared at
        // the end to catch lock files, temporary files or a new settings file left beside it.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
        {
            // Declared before the stores so that it catches what their constructors log. The two
            // stores together may give one warning at most.
            quilvaron::test::LogCapture log;
            Settings settings(nullptr, application);
            Settings another(nullptr, application); // as the analytics client's own store
            // Said once a run for each file.
            const QStringList warning{
                QStringLiteral("quilvaron: %1 is not a regular file; the settings of this run are not saved").arg(c.path)};
            EXPECT_EQ(log.texts(QtWarningMsg), told.contains(c.path) ? QStringList{} : warning);
            told.append(c.path);
            EXPECT_EQ(settings.vizStyle(), "bars");
            settings.setVizStyle("ring");
            settings.setWelcomeAtStartup(false); // flushes at once
            EXPECT_EQ(settings.vizStyle(), "ring");
            EXPECT_FALSE(settings.welcomeAtStartup());
        }
        // Checked after the scope has closed, so that the final flush in the stores' destructors
        // has had its chance to touch the file.
        EXPECT_TRUE(c.unchanged(QFileInfo(c.path)));
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    }
}

// The settings the menu and the tuning panel write survive the program being
// killed at any moment: a writer child is killed again and again in the middle
// of its rounds, and the file always holds one whole round, never an older
// one than the last it reported flushed.
TEST(SettingsKill, AKilledWriterLeavesAWholeRecentRound)
{
    using namespace quilvaron::test;
    QTemporaryDir config;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const QString file = config.filePath(QStringLiteral("Veltragonics/quilvaron.conf"));

    // The first round the writer is to store. Numbers rise through all 25 kills, so a file left
    // over from an earlier writer shows up as a round that is too old.
    int next = 1;
    for (int kill = 0; kill < 25; ++kill) {
        SCOPED_TRACE(kill);
        QProcess writer;
        writer.setProcessEnvironment(environment);
        writer.start(QStringLiteral(QUILVARON_SETTINGS_WRITER_PATH), {QString::number(next)});
        ASSERT_TRUE(writer.waitForStarted(10000));
        // Kill it after a different number of rounds each time.
        QByteArray reported;
        // Waits for 1 to 6 finished lines: kill 0 waits for one, kill 5 for six, kill 6 for one
        // again. At least one whole line is needed, because the last one is read below without a
        // check for an empty list.
        while (reported.count('\n') < 1 + kill % 6) {
            ASSERT_TRUE(writer.waitForReadyRead(10000)) << "the writer stopped reporting";
            reported += writer.readAllStandardOutput();
        }
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(10000));
        // Takes in what the writer printed between the last read and its death; without it
        // lastReported could be too low and the check weaker.
        reported += writer.readAllStandardOutput();
        // If "3\n4\n5" was read, the 5 may be half a number and is dropped, leaving 4. After
        // "3\n4\n" the split ends in an empty piece, which is removed, and the last round is again
        // 4.
        QList<QByteArray> lines = reported.split('\n');
        if (!reported.endsWith('\n'))
            lines.removeLast(); // a line cut off by the kill
        lines.removeAll(QByteArray());
        const int lastReported = lines.back().toInt();

        // Killed between making its lock file and writing its name into it,
        // the writer leaves an empty lock; once it is a second old the next
        // store must not wait for it. Age it rather than wait.
        QFile lock(file + QStringLiteral(".lock"));
        // A lock with content is left as it is, since it names its owner and can be recognised as
        // stale when that process is dead.
        if (lock.exists() && lock.size() == 0) {
            ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
            ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-2), QFileDevice::FileModificationTime));
            lock.close();
        }

        // Opened by its path, because the writer's configuration folder is not the one this test
        // process uses.
        QSettings stored(file, QSettings::IniFormat);
        ASSERT_EQ(stored.status(), QSettings::NoError);
        const int round = stored.value(QStringLiteral("ring/segments")).toInt();
        // The file may be ahead of the report, when the kill fell between the flush and the
        // printed line, but not behind it. A missing key reads as 0 and fails here, as rounds
        // start at 1.
        EXPECT_GE(round, lastReported);
        // The segment count names the round, and the other values must agree with it. For round 7
        // that means a base radius of 7.1, damping of 7.95, the look ring, the gradient round-7
        // and welcome off; a mix of two rounds would break at least one of these.
        const RenderStyle::Ring ring = ringOfRound(round);
        EXPECT_EQ(stored.value(QStringLiteral("ring/baseRadius")).toDouble(), ring.baseRadius);
        EXPECT_EQ(stored.value(QStringLiteral("ring/damping")).toDouble(), ring.damping);
        EXPECT_EQ(stored.value(QStringLiteral("ring/margin")).toDouble(), ring.margin);
        EXPECT_EQ(stored.value(QStringLiteral("appearance/visualiser")).toString(), vizOfRound(round));
        EXPECT_EQ(stored.value(QStringLiteral("appearance/gradient")).toString(), gradientOfRound(round));
        EXPECT_EQ(stored.value(QStringLiteral("app/welcomeAtStartup")).toBool(), welcomeOfRound(round));
        // Continues from the round found on disk, not the one last reported, so the next writer
        // does not repeat a round that is already stored.
        next = round + 1;
    }
}
