/*
 * Checks where the status item sits, how large it is, whether it can be seen and what it draws,
 * from creation through install and removal to destruction. The tests shape a simulated screen and
 * menu bar first, then install the presenter and compare its answers with the item, view and layer
 * found in the bar. Size, scale and compactness can be asked before install and then come from the
 * bar or the main screen. Visibility needs an installed item; without one the surface counts as
 * obscured.
 */
#include "StatusItemFixture.h"

#include <QSignalSpy>
#include <QWidget>

namespace quilvaron::test {
namespace {

using namespace quilvaron::appkit;

TEST_F(StatusItemTest, TheFactoryMakesAStatusItemWithTheGivenParent)
{
    QObject parent;
    auto made = BarPresenter::create(&parent);
    EXPECT_TRUE(dynamic_cast<MacBarPresenter*>(made.get()));
    EXPECT_EQ(made->parent(), &parent);
    // The parent and the unique_ptr both refer to the presenter; destroying it through the pointer
    // first detaches it from the parent, which therefore does not delete it again.
    made.reset();
    EXPECT_TRUE(parent.children().isEmpty());
}

TEST_F(StatusItemTest, InstallPutsA108PointItemWithALayerBackedViewIntoTheStatusBar)
{
    QSignalSpy geometry(presenter, &BarPresenter::geometryChanged);
    ASSERT_TRUE(presenter->install());
    ASSERT_EQ(NSStatusBar::systemStatusBar()->items().size(), 1u);
    EXPECT_EQ(item()->length(), 108.0);
    EXPECT_EQ(item()->autosaveName(), "com.veltragonics.quilvaron.status");
    EXPECT_FALSE(item()->menu());

    const auto button = item()->button();
    EXPECT_FALSE(button->image());
    EXPECT_TRUE(button->title().isEmpty());
    EXPECT_EQ(button->accessibilityLabel(), "quilvaron audio visualiser");
    EXPECT_EQ(button->toolTip(), "quilvaron");
    EXPECT_EQ(button->sendActionOnMask(), 20u);
    ASSERT_TRUE(hook());
    EXPECT_EQ(hook()->presenter(), presenter);
    EXPECT_EQ(button->action(), SEL(&KTPresenterHook::statusItemClicked));

    ASSERT_TRUE(view());
    EXPECT_EQ(view()->presenter(), presenter);
    EXPECT_EQ(view()->frame(), NSMakeRect(0, 0, 108, 24));
    EXPECT_EQ(view()->autoresizingMask(), 18u);
    EXPECT_TRUE(view()->wantsUpdateLayer());
    EXPECT_EQ(view()->layerContentsRedrawPolicy(), NSViewLayerContentsRedrawNever);
    ASSERT_TRUE(view()->layer());
    EXPECT_EQ(view()->layer()->contentsGravity(), quartz::kCAGravityCenter);
    EXPECT_TRUE(view()->layer()->masksToBounds());
    EXPECT_GE(geometry.count(), 1); // the view moved into the item's window

    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 2);
    EXPECT_TRUE(presenter->isVisibleOnScreen());
    // A repeated install succeeds without doing anything: there is still one item and the
    // observers are not registered twice, which would double the signals for a display change.
    EXPECT_TRUE(presenter->install());
    EXPECT_EQ(NSStatusBar::systemStatusBar()->items().size(), 1u);
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 2);
}

TEST_F(StatusItemTest, WithoutAnItemFromTheStatusBarInstallFailsAndCreatesNothing)
{
    MenuBarModel::setStatusItemsAvailable(false);
    EXPECT_FALSE(presenter->install());
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 0);
    EXPECT_FALSE(presenter->isVisibleOnScreen());
    EXPECT_TRUE(presenter->isObscured());
    EXPECT_TRUE(warnings().isEmpty());
    presenter->startClock();
    EXPECT_FALSE(presenter->isClockRunning());
}

TEST_F(StatusItemTest, BeforeInstallTheHeightIsTheStatusBarsThicknessOr24)
{
    const struct {
        CGFloat thickness;
        double height;
    } cases[] = {{30, 30}, {22, 22}, {0, 24}, {-5, 24}};
    for (const auto& c : cases) {
        MenuBarModel::setThickness(c.thickness);
        EXPECT_EQ(presenter->heightPt(), c.height) << c.thickness;
    }
}

TEST_F(StatusItemTest, AfterInstallTheHeightIsTheViewsHeight)
{
    MenuBarModel::setThickness(30);
    ASSERT_TRUE(presenter->install());
    EXPECT_EQ(presenter->heightPt(), 30.0);
    // The bar stays 30 thick while the view shrinks to 20, so the two sources give different
    // answers and the view's must win.
    view()->setFrameSize(NSMakeSize(108, 20));
    EXPECT_EQ(presenter->heightPt(), 20.0);
    EXPECT_EQ(NSStatusBar::systemStatusBar()->thickness(), 30.0);
}

TEST_F(StatusItemTest, AWidthSetBeforeInstallIsTheLengthTheItemIsMadeWith)
{
    presenter->setWidthPt(64);
    // Setting a width only stores it; no item may appear in the bar before install.
    EXPECT_TRUE(NSStatusBar::systemStatusBar()->items().empty());
    ASSERT_TRUE(presenter->install());
    EXPECT_EQ(item()->length(), 64.0);
    EXPECT_EQ(view()->frame(), NSMakeRect(0, 0, 64, 24));
}

TEST_F(StatusItemTest, AWidthSetAfterInstallResizesTheItemAndTheView)
{
    ASSERT_TRUE(presenter->install());
    presenter->setWidthPt(80);
    EXPECT_EQ(item()->length(), 80.0);
    EXPECT_EQ(view()->frame(), NSMakeRect(0, 0, 80, 24));
    EXPECT_EQ(item()->button()->window()->frame().size.width, 80.0);
}

TEST_F(StatusItemTest, ThePixelRatioIsThatOfTheItemsWindowOrElseTheMainScreen)
{
    useOneScreen(1280, 800, 2.0);
    // Not installed yet, so there is no item window and the ratio is the main screen's.
    EXPECT_EQ(presenter->devicePixelRatio(), 2.0);
    ASSERT_TRUE(presenter->install());
    EXPECT_EQ(presenter->devicePixelRatio(), 2.0);

    QSignalSpy geometry(presenter, &BarPresenter::geometryChanged);
    // A change of scale on the item's screen has to reach the presenter as a geometry change, so
    // that frames can be drawn again at the new ratio.
    ScreenModel::setBackingScale(0, 1.0);
    EXPECT_EQ(presenter->devicePixelRatio(), 1.0);
    EXPECT_GE(geometry.count(), 1);
}

TEST_F(StatusItemTest, WithoutAnyScreenThePixelRatioIsOne)
{
    ScreenModel::setScreens({});
    EXPECT_EQ(presenter->devicePixelRatio(), 1.0);
    EXPECT_FALSE(presenter->prefersCompact());
}

TEST_F(StatusItemTest, OnAScreenWithoutACameraHousingTheItemIsReachableAndWide)
{
    ASSERT_TRUE(presenter->install());
    EXPECT_FALSE(presenter->isObscured());
    EXPECT_FALSE(presenter->prefersCompact());
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(StatusItemTest, ANotchedScreenAsksForTheCompactLayout)
{
    useNotchedScreen();
    // The answer depends on the screen, not on the item, so it is already true before install.
    EXPECT_TRUE(presenter->prefersCompact());
    ASSERT_TRUE(presenter->install());
    EXPECT_TRUE(presenter->prefersCompact());
}

// The notched laptop's menu bar is as tall as its housing (37 pt), so an item
// window of the bar is (x, 1080, width x 37).
class NotchedStatusItemTest : public StatusItemTest {
protected:
    void SetUp() override
    {
        StatusItemTest::SetUp();
        // Replaces the 1280 x 800 display set by the base class. This comes before install, so the
        // item is laid out on the notched screen from the start.
        useNotchedScreen();
        MenuBarModel::setThickness(37);
        presenter->setWidthPt(40);
    }

    // Items are laid out from the right edge, so the space taken there fixes x for a 40 pt item.
    // For x = 700 the occupied width is 1512 - 740 = 772, and the item spans 700..740. Call it
    // before install.
    void placeItemAt(CGFloat x) { MenuBarModel::setOccupiedWidths(0, 1512 - (x + 40)); }
};

TEST_F(NotchedStatusItemTest, AnItemUnderTheCameraHousingIsObscuredAndSaysWhere)
{
    placeItemAt(700);
    ASSERT_TRUE(presenter->install());
    ASSERT_EQ(item()->button()->window()->frame(), NSMakeRect(700, 1080, 40, 37));
    EXPECT_TRUE(presenter->isVisibleOnScreen());
    EXPECT_TRUE(presenter->isObscured());
    // The housing is the gap between the two auxiliary areas: it runs from 660 to 856, so it is
    // 196 wide, and it starts 37 below the top, at 1117 - 37 = 1080. The item's 700..740 lies
    // inside it.
    EXPECT_EQ(warnings(), QStringList{"quilvaron: status item at (700,1080 40x37) overlaps the camera housing at "
                                      "(660,1080 196x37)"});
}

TEST_F(NotchedStatusItemTest, AnItemBesideTheCameraHousingIsReachable)
{
    placeItemAt(1200);
    ASSERT_TRUE(presenter->install());
    ASSERT_EQ(item()->button()->window()->frame(), NSMakeRect(1200, 1080, 40, 37));
    EXPECT_FALSE(presenter->isObscured());
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(NotchedStatusItemTest, AnItemEndingAtTheHousingsEdgeDoesNotOverlapIt)
{
    placeItemAt(620); // 620..660, the housing starts at 660
    ASSERT_TRUE(presenter->install());
    // Sharing an edge is no overlap: the rectangles meet at x = 660 but have no area in common.
    EXPECT_FALSE(presenter->isObscured());
}

TEST_F(StatusItemTest, AnItemMacOSDoesNotShowInAFullMenuBarIsObscured)
{
    MenuBarModel::fill();
    // Install still succeeds in a full bar, because the item exists even though it is not shown.
    // Callers have to ask isObscured to learn that nobody can see it.
    ASSERT_TRUE(presenter->install());
    EXPECT_FALSE(item()->isVisible());
    EXPECT_FALSE(presenter->isVisibleOnScreen());
    EXPECT_TRUE(presenter->isObscured());
    EXPECT_EQ(warnings(), QStringList{"quilvaron: macOS is not showing the status item; the menu bar is full"});
}

TEST_F(StatusItemTest, WithoutAnItemTheSurfaceCountsAsObscuredSilently)
{
    EXPECT_TRUE(presenter->isObscured());
    ASSERT_TRUE(presenter->install());
    presenter->remove();
    EXPECT_TRUE(presenter->isObscured());
    // Having no item is a normal state before install and after removal, so unlike a full bar or a
    // covered item it logs nothing.
    EXPECT_TRUE(warnings().isEmpty());
}

TEST_F(StatusItemTest, APresentedFrameIsTheViewLayersContentsAtTheWindowsScale)
{
    useOneScreen(1280, 800, 2.0);
    presenter->present(solid(8, 8, Qt::red)); // before install: nowhere to show it
    ASSERT_TRUE(presenter->install());
    // 216 x 48 pixels fill the 108 x 24 pt view exactly at scale 2.
    const QImage frame = solid(216, 48, Qt::red);
    presenter->present(frame);
    const auto contents = view()->layer()->contents();
    ASSERT_TRUE(contents);
    // Comparing addresses, not colours, shows that the layer's image uses the frame's own pixels
    // without a copy.
    EXPECT_EQ(quartz::QuartzModel::bytesOf(quartz::CGImageGetDataProvider(contents)), frame.constBits());
    EXPECT_EQ(view()->layer()->contentsScale(), 2.0);
    // A null image is ignored, so the last frame stays on the layer.
    presenter->present(QImage());
    EXPECT_EQ(view()->layer()->contents(), contents);
}

TEST_F(StatusItemTest, TheMenuBarStripShowsThePresentedImageCentredInTheItem)
{
    MenuBarModel::setOccupiedWidths(0, 100);
    presenter->setWidthPt(40);
    ASSERT_TRUE(presenter->install()); // the item spans x 1140..1180 of the strip
    presenter->present(solid(20, 10, QColor(255, 0, 255)));
    QWidget* strip = MenuBarModel::window();
    ASSERT_NE(strip, nullptr);
    const QImage shot = strip->grab().toImage();
    const double r = shot.devicePixelRatio();
    // The 20 x 10 image is centred on (1160, 12) and covers x 1150..1170 and y 7..17. The first
    // two probes are its centre and a point just inside a corner; the next two lie in the item but
    // outside the image, and the last lies beyond the item. Scaling by r turns points into pixels
    // of the grabbed picture.
    EXPECT_EQ(shot.pixelColor(QPoint(1160, 12) * r), QColor(255, 0, 255));
    EXPECT_EQ(shot.pixelColor(QPoint(1151, 8) * r), QColor(255, 0, 255));
    EXPECT_NE(shot.pixelColor(QPoint(1145, 12) * r), QColor(255, 0, 255));
    EXPECT_NE(shot.pixelColor(QPoint(1160, 3) * r), QColor(255, 0, 255));
    EXPECT_NE(shot.pixelColor(QPoint(1190, 12) * r), QColor(255, 0, 255));
}

TEST_F(StatusItemTest, RemovingTakesTheItemOutOfTheBarAndAllowsANewInstall)
{
    ASSERT_TRUE(presenter->install());
    // Held so that its state can be checked after removal, and so that the new view cannot reuse
    // its address and spoil the final comparison.
    const auto oldView = view();
    presenter->remove();
    EXPECT_TRUE(NSStatusBar::systemStatusBar()->items().empty());
    EXPECT_FALSE(oldView->superview());
    EXPECT_EQ(oldView->presenter(), nullptr);
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 0);
    EXPECT_FALSE(presenter->isVisibleOnScreen());
    EXPECT_EQ(presenter->heightPt(), 24.0);
    // Removing twice is allowed; the second call finds nothing to take out.
    presenter->remove();

    ASSERT_TRUE(presenter->install());
    EXPECT_EQ(NSStatusBar::systemStatusBar()->items().size(), 1u);
    EXPECT_NE(view(), oldView);
}

TEST_F(StatusItemTest, DestroyingThePresenterRemovesItsItemAndReleasesItsColourSpace)
{
    // The fixture has already made the presenter, so this count includes its colour space;
    // destruction must bring it down by exactly one.
    const int spaces = quartz::QuartzModel::liveColorSpaces();
    ASSERT_TRUE(presenter->install());
    // With the clock running, destruction must also take the display link off the run loop,
    // without an explicit stop or remove.
    presenter->startClock();
    created.reset();
    EXPECT_TRUE(NSStatusBar::systemStatusBar()->items().empty());
    EXPECT_EQ(NSNotificationCenter::defaultCenter()->observerCount(), 0);
    EXPECT_EQ(NSRunLoop::mainRunLoop()->sourceCount(), 0u);
    EXPECT_EQ(quartz::QuartzModel::liveColorSpaces(), spaces - 1);
}

} // namespace
} // namespace quilvaron::test
