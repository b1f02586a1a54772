// Which processes the meter takes, which record stands for an application,
// and the playing summary: plain functions over process records.
#include "CaptureFixture.h"
#include "MeterSelection.h"

#include "appkit/WorkspaceModel.h"

#include <atomic>

using namespace quilvaron;
using quilvaron::appkit::WorkspaceModel;
using quilvaron::test::CaptureTest;

namespace {

// The bundle name cache lives as long as the process: every test takes
// bundle identifiers no other test has used.
QString freshBundleId(const char* stem)
{
    // Shared by all tests of the binary, so the same stem never gives the same identifier twice:
    // "player" may become org.meter2.player once and org.meter7.player later.
    static std::atomic<int> next{0};
    return QStringLiteral("org.meter%1.%2").arg(next++).arg(QLatin1String(stem));
}

// The default level is the silence floor, so a record is inaudible unless a test gives it a level.
// The flag uses the meter's own bound, strictly above -80 dB.
AudioProcess record(uint objectId, const QString& bundleId, const QString& name = {}, float levelDb = -120.0f)
{
    AudioProcess process;
    process.objectId = objectId;
    process.pid = objectId;
    process.bundleId = bundleId;
    process.name = name;
    process.levelDb = levelDb;
    process.audible = levelDb > -80.0f;
    return process;
}

using MeterSelectionTest = CaptureTest;

TEST_F(MeterSelectionTest, AHelperFilesUnderItsApplication)
{
    // The key ends before the first ".helper" in any letter case. The match is on text, not on
    // whole name parts, so "com.example.helperless" is cut to "com.example". A match at the very
    // start would leave nothing, so ".helper.tool" stays whole.
    const struct {
        const char* bundleId;
        const char* key;
    } cases[] = {
        {"com.example.Browser", "com.example.Browser"},
        {"com.example.Browser.helper", "com.example.Browser"},
        {"com.example.Browser.Helper.GPU", "com.example.Browser"},
        {"com.example.Browser.helper.helper", "com.example.Browser"},
        {"x.helper", "x"},
        {".helper.tool", ".helper.tool"},
        {"com.example.helperless", "com.example"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(applicationKey(QLatin1String(c.bundleId)), QLatin1String(c.key)) << c.bundleId;
}

TEST_F(MeterSelectionTest, ApplicationsRankOutsideAppleThenAppleMediaThenTheRestOfApple)
{
    EXPECT_EQ(meterRank("org.example.player"), 0);
    EXPECT_EQ(meterRank("com.apple.Music"), 1);
    EXPECT_EQ(meterRank("com.apple.Safari"), 1);
    EXPECT_EQ(meterRank("com.apple.music"), 2) << "compared case-sensitively";
    EXPECT_EQ(meterRank("com.apple.Finder"), 2);
    // The Apple prefix is case-sensitive too, so this one ranks as an outside application.
    EXPECT_EQ(meterRank("Com.apple.Music"), 0);

    // The ids rise in the opposite order to the ranks, so a choice sorted by id alone would give
    // 10, 11, 12 and fail.
    const QList<AudioProcess> processes{
        record(10, "com.apple.Finder", "Finder"),
        record(11, "com.apple.Music", "Music"),
        record(12, freshBundleId("player"), "Player"),
    };
    const MeterChoice choice = chooseMeteredProcesses(processes, 40);
    EXPECT_EQ(choice.processes, (QList<uint>{12, 11, 10}));
}

TEST_F(MeterSelectionTest, EqualRanksGoByTheirLowestProcessAndUnnamedApplicationsComeLast)
{
    const QString first = freshBundleId("first");
    const QString second = freshBundleId("second");
    const QString unnamed = freshBundleId("unnamed");
    const QString installed = freshBundleId("installed");
    WorkspaceModel::addInstalledApplication(installed, QStringLiteral("/Applications/Installed.app"));
    // Second leads with its lowest id 20, ahead of First with 21. The installed one has no name in
    // its record but the workspace knows it, so its 40 still comes before the unnamed 5. First's
    // helper has no name either, yet joins First through its key.
    const QList<AudioProcess> processes{
        record(30, second, "Second"), record(5, unnamed),   record(21, first, "First"),
        record(20, second, "Second"), record(40, installed), record(22, first + ".helper"),
    };
    const MeterChoice choice = chooseMeteredProcesses(processes, 40);
    // Processes of one application stay together and ascend, so 30 comes before 21.
    EXPECT_EQ(choice.processes, (QList<uint>{20, 30, 21, 22, 40, 5}));
    EXPECT_EQ(choice.labels, (QStringList{second + "(2)", first + "(2)", installed + "(1)", unnamed + "(1)"}));
    EXPECT_TRUE(choice.skipped.isEmpty());
}

TEST_F(MeterSelectionTest, AnApplicationThatDoesNotFitIsSkippedWholeAndSmallerOnesStillFit)
{
    const QString big = freshBundleId("big");
    const QString small = freshBundleId("small");
    QList<AudioProcess> processes;
    processes.append(record(1, freshBundleId("one"), "One"));
    // The bundle and its helpers form one group of 41, which could not fit even with all 40 slots
    // free. Nothing of it is taken, and the 39 slots left after the first application stay open
    // for the small one.
    for (uint i = 0; i < 41; ++i)
        processes.append(record(100 + i, i == 0 ? big : big + ".helper", "Big"));
    processes.append(record(500, small, "Small"));
    processes.append(record(501, QString(), "No bundle"));

    const MeterChoice choice = chooseMeteredProcesses(processes, 40);
    EXPECT_EQ(choice.processes, (QList<uint>{1, 500}));
    // Skipped entries are bare keys, without the count that labels carry. The record without a
    // bundle is in neither list.
    EXPECT_EQ(choice.skipped, QStringList{big});
    EXPECT_EQ(choice.labels.size(), 2);
}

TEST_F(MeterSelectionTest, TheRepresentativeOfAnApplicationCarriesItsNameKeyAndLoudestLevel)
{
    const QString browser = freshBundleId("Browser");
    // The loudest level belongs to a helper and the main process is silent, so the representative
    // has to collect its level from the group.
    const QList<AudioProcess> processes{
        record(10, browser + ".helper", "Browser Helper (Renderer)", -20.0f),
        record(11, browser + ".helper", "Browser Helper (GPU)", -90.0f),
        record(12, browser, "Browser", -120.0f),
        record(13, QString(), "Daemon", -10.0f),
    };
    const QList<AudioProcess> result = representApplications(processes);
    // The result keeps every record in its place; only the fields of some records change.
    ASSERT_EQ(result.size(), 4);
    // The main process replaced the first helper as representative.
    EXPECT_EQ(result[2].name, "Browser");
    EXPECT_EQ(result[2].bundleId, browser);
    EXPECT_EQ(result[2].levelDb, -20.0f);
    EXPECT_TRUE(result[2].audible);
    // This record came in audible at -20 dB. Clearing the flag leaves one audible record for the
    // application, so a summary of playing ones names it once.
    EXPECT_FALSE(result[0].audible) << "not a representative";
    EXPECT_EQ(result[0].levelDb, -20.0f) << "keeps its own level";
    EXPECT_EQ(result[0].bundleId, browser + ".helper");
    // At -10 dB it is the loudest of all, so the flag is cleared for the missing bundle and not
    // for its level.
    EXPECT_FALSE(result[3].audible) << "a record without a bundle stands for nothing";
}

TEST_F(MeterSelectionTest, AHelperThatRepresentsLosesTheHelperPartOfItsName)
{
    const QString browser = freshBundleId("Browser");
    const QList<AudioProcess> result = representApplications({
        record(10, browser + ".helper", "Browser Helper (Renderer)", -30.0f),
        record(11, browser + ".helper", "Browser Helper", -50.0f),
    });
    // No main process is present, so the first helper stands in, with " Helper (Renderer)" cut
    // from its name and ".helper" from its bundle.
    EXPECT_EQ(result[0].name, "Browser");
    EXPECT_EQ(result[0].bundleId, browser);
    EXPECT_EQ(result[0].levelDb, -30.0f);
    EXPECT_TRUE(result[0].audible);
    EXPECT_FALSE(result[1].audible);
}

TEST_F(MeterSelectionTest, AnUnnamedApplicationIsRepresentedOnlyWhenItIsInstalled)
{
    const QString installed = freshBundleId("installed");
    const QString unknown = freshBundleId("unknown");
    WorkspaceModel::addInstalledApplication(installed, QStringLiteral("/Applications/Tuner.app"));
    // The lower id 30 is listed second and is the quieter one, which separates the choice by id
    // from list order and loudness. It still takes the -40 dB of its sibling.
    const QList<AudioProcess> result = representApplications({
        record(31, installed + ".helper", {}, -40.0f),
        record(30, installed + ".Helper", {}, -60.0f),
        record(40, unknown, {}, -10.0f),
    });
    // The records have no name, so it comes from the installed path: /Applications/Tuner.app gives
    // "Tuner".
    EXPECT_EQ(result[1].name, "Tuner") << "the lowest object stands for it";
    EXPECT_EQ(result[1].bundleId, installed);
    EXPECT_EQ(result[1].levelDb, -40.0f);
    EXPECT_TRUE(result[1].audible);
    EXPECT_FALSE(result[0].audible);
    EXPECT_TRUE(result[2].name.isEmpty());
    // Loud at -10 dB, but with neither a name nor an installed application there is nothing to
    // show for it.
    EXPECT_FALSE(result[2].audible);
}

TEST_F(MeterSelectionTest, ThePlayingSummaryListsTheAudibleNamedOnesLoudestFirst)
{
    EXPECT_EQ(playingSummary({}), "(nothing)");
    // The levels have two decimals to show the rounding to one: -70.21 becomes -70.2 and -12.34
    // becomes -12.3.
    AudioProcess quiet = record(1, "a", "Quiet", -70.21f);
    AudioProcess loud = record(2, "b", "Loud", -12.34f);
    AudioProcess unnamed = record(3, "c", {}, -5.0f);
    AudioProcess inaudible = record(4, "d", "Inaudible", -100.0f);
    // The unnamed record is the loudest at -5 dB and is still left out, and the one at -100 dB is
    // not audible. The other two are passed quietest first, so the order shown comes from sorting.
    EXPECT_EQ(playingSummary({quiet, unnamed, loud, inaudible}), "Loud -12.3 dB, Quiet -70.2 dB");
}

} // namespace
