/*
 * Holds the real source tree to its layering rules, and tests the checkers themselves. Four tests
 * read the tree from disk: one pins a few includes known to exist, the others pass the graph to
 * the floor check, to the circle search over single files, and to the circle search over .h/.cpp
 * pairs. The last two tests give the same functions small graphs written out by hand whose faults
 * are known, so an empty result on the real tree carries some weight.
 */
#include "IncludeGraph.h"

#include <gtest/gtest.h>

using namespace quilvaron::layering;

namespace {

// What each folder may include from: the platform's layers from the ground
// up, then the product's folders. src/dsp and src/render never see the
// platform; nothing of src/platform sees the product.
QMap<QString, QSet<QString>> floorTable()
{
    // Shorthand for the rows of app, welcome and program, which may use both groups. A new folder
    // needs a row of its own as well as a place here.
    const QSet<QString> platform{"foundation", "coreaudio", "quartz", "appkit", "services", "analytics", "updates"};
    const QSet<QString> product{"dsp", "render", "audio", "surface"};
    // Rows name indirect floors too: appkit lists foundation although quartz, which it may use,
    // already does.
    return {
        {"foundation", {}},
        {"coreaudio", {"foundation"}},
        {"quartz", {"foundation"}},
        {"appkit", {"foundation", "quartz"}},
        {"services", {"foundation", "appkit"}},
        {"analytics", {"foundation"}},
        {"updates", {"foundation", "appkit"}},
        {"dsp", {}},
        {"render", {"dsp"}},
        {"audio", {"dsp", "foundation", "coreaudio", "appkit"}},
        {"surface", {"dsp", "render", "audio", "foundation", "quartz", "appkit"}},
        {"app", platform + product},
        {"welcome", platform + product + QSet<QString>{"app"}},
        {"program", platform + product + QSet<QString>{"app", "welcome"}},
    };
}

IncludeGraph sourceTree()
{
    // QStringLiteral needs a string literal, so the build must define QUILVARON_SOURCE_DIR with
    // its quotes.
    return readIncludeGraph(QStringLiteral(QUILVARON_SOURCE_DIR));
}

} // namespace

TEST(IncludeGraph, TheTreeIsReadWithItsIncludesResolved)
{
    const IncludeGraph graph = sourceTree();
    // Stops here if the tree was not found: over an empty graph the loop below would pass without
    // checking a single file.
    ASSERT_TRUE(graph.contains("src/platform/foundation/NSObject.h"));
    // By layer ("foundation/NSObject.h"), by the including file's folder, and
    // by a product folder on the include path.
    EXPECT_TRUE(graph.value("src/platform/quartz/CALayer.h").contains("src/platform/foundation/NSObject.h"));
    EXPECT_TRUE(graph.value("src/app/App.cpp").contains("src/app/App.h"));
    EXPECT_TRUE(graph.value("src/app/App.cpp").contains("src/audio/DspWorker.h"));
    // A file without a folder would match no row of the floor table.
    for (auto it = graph.cbegin(); it != graph.cend(); ++it)
        EXPECT_FALSE(folderOf(it.key()).isEmpty()) << it.key().toStdString();
}

TEST(IncludeGraph, NoFolderIncludesFromAboveItsFloor)
{
    const QStringList found = includesAboveFloor(sourceTree(), floorTable());
    // The joined list is printed on failure, one offending include to a line.
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST(IncludeGraph, NoFileIncludesItselfThroughOthers)
{
    const QStringList found = includeCircles(sourceTree());
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

TEST(IncludeGraph, NoTwoFilePairsOfALayerIncludeEachOtherInACircle)
{
    const IncludeGraph pairs = platformPairGraph(sourceTree());
    // Shows that pairs were formed and their includes kept; an empty pair graph would have no
    // circles either.
    ASSERT_TRUE(pairs.value("src/platform/appkit/NSView").contains("src/platform/appkit/NSViewHost"));
    const QStringList found = includeCircles(pairs);
    EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

// The checks themselves, on a small tree with one fault of each kind.
TEST(IncludeGraph, TheChecksFindAClimbAndACircle)
{
    // CALayer.h climbs to appkit, which the quartz row does not list. The way back from NSView.h
    // is allowed but closes a circle. The three dsp files form a circle inside one folder, which
    // breaks no floor rule, and main.cpp may include dsp.
    const IncludeGraph graph{
        {"src/platform/quartz/CALayer.h", {"src/platform/appkit/NSView.h", "src/platform/foundation/NSObject.h"}},
        {"src/platform/appkit/NSView.h", {"src/platform/quartz/CALayer.h", "src/platform/appkit/NSWindow.h"}},
        {"src/platform/appkit/NSWindow.h", {"src/platform/foundation/NSObject.h"}},
        {"src/platform/foundation/NSObject.h", {}},
        {"src/dsp/A.h", {"src/dsp/B.h"}},
        {"src/dsp/B.h", {"src/dsp/C.h"}},
        {"src/dsp/C.h", {"src/dsp/A.h"}},
        {"src/app/main.cpp", {"src/dsp/A.h"}},
    };
    EXPECT_EQ(includesAboveFloor(graph, floorTable()),
              QStringList{"quartz -> appkit (src/platform/quartz/CALayer.h includes src/platform/appkit/NSView.h)"});
    // The comparison is sensitive to order: circles are expected by path, each starting at its
    // first file in that order. NSWindow.h is included from a circle but leads to no file in it,
    // so it is absent.
    EXPECT_EQ(includeCircles(graph),
              (QStringList{"src/dsp/A.h -> src/dsp/B.h -> src/dsp/C.h -> src/dsp/A.h",
                           "src/platform/appkit/NSView.h -> src/platform/quartz/CALayer.h -> src/platform/appkit/NSView.h"}));
    // main.cpp lies in src/app yet gets the program row, which also allows welcome; the app row
    // does not.
    EXPECT_EQ(folderOf("src/app/main.cpp"), "program");
    EXPECT_EQ(folderOf("src/surface/MenuItem.h"), "surface");
}

// A circle between file pairs: NSView.cpp includes NSWindow.h and NSWindow.h
// includes NSView.h, though no single file includes itself. An include into
// another layer is no part of a layer's circles.
TEST(IncludeGraph, ThePairCheckFindsACircleBetweenFilePairs)
{
    // Besides the wanted circle there are two decoys: NSView.h and CALayer.cpp include across
    // quartz and appkit in both directions, and the dsp pairs A and B include each other.
    const IncludeGraph graph{
        {"src/platform/appkit/NSView.h", {"src/platform/quartz/CALayer.h"}},
        {"src/platform/appkit/NSView.cpp", {"src/platform/appkit/NSView.h", "src/platform/appkit/NSWindow.h"}},
        {"src/platform/appkit/NSWindow.h", {"src/platform/appkit/NSView.h"}},
        {"src/platform/appkit/NSWindow.cpp", {"src/platform/appkit/NSWindow.h"}},
        {"src/platform/quartz/CALayer.h", {}},
        {"src/platform/quartz/CALayer.cpp", {"src/platform/quartz/CALayer.h", "src/platform/appkit/NSView.h"}},
        {"src/dsp/A.h", {"src/dsp/B.h"}},
        {"src/dsp/B.cpp", {"src/dsp/A.h"}},
    };
    // Nothing includes NSView.cpp, so the chain that starts there does not return to it.
    EXPECT_TRUE(includeCircles(graph).isEmpty());
    const IncludeGraph pairs = platformPairGraph(graph);
    EXPECT_EQ(includeCircles(pairs),
              QStringList{"src/platform/appkit/NSView -> src/platform/appkit/NSWindow -> src/platform/appkit/NSView"});
    EXPECT_FALSE(pairs.contains("src/dsp/A"));
}
