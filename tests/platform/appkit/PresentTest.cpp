#include "AppKitFixture.h"
#include "Eventually.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWidget>
#include <QWindow>

// What a layer-backed view shows on the X server as its layers change. These
// tests read the screen back, so they run alone (SERIAL).

namespace quilvaron::appkit::test {
namespace {

// A view that only sets its layer, as a view showing an image does.
class LayerView : public NSView {
public:
    using NSView::NSView;
    bool wantsUpdateLayer() const override { return true; }
};

// Counts the paint events a widget gets.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

// Contents for a layer, a solid colour; the pixels stay with the image.
quartz::CGImageRef solidImage(int w, int h, QColor color)
{
    auto pixels = std::make_shared<QImage>(solid(w, h, color));
    auto provider = quartz::CGDataProviderCreateWithData(nullptr, pixels->constBits(),
                                                         std::size_t(pixels->sizeInBytes()), nullptr);
    auto space = quartz::CGColorSpaceCreateWithName(quartz::kCGColorSpaceSRGB);
    auto image = quartz::CGImageCreate(std::size_t(w), std::size_t(h), 8, 32, std::size_t(pixels->bytesPerLine()), space,
                                       0x2002, provider, nullptr, false, quartz::kCGRenderingIntentDefault);
    quartz::CGDataProviderRelease(provider);
    quartz::CGColorSpaceRelease(space);
    static std::vector<std::shared_ptr<QImage>> kept;
    kept.push_back(pixels);
    return image;
}

void setContents(quartz::CALayer& layer, const quartz::CGImageRef& image)
{
    quartz::CATransaction::begin();
    quartz::CATransaction::setDisableActions(true);
    layer.setContents(image);
    quartz::CATransaction::commit();
}

// What the X server shows of the window around widget, at a point of widget.
QColor onScreen(QWidget* widget, QPoint at)
{
    QWidget* top = widget->window();
    const QImage shot = top->screen()->grabWindow(top->winId()).toImage();
    return shot.pixelColor(widget->mapTo(top, at) * shot.devicePixelRatio());
}

// A layer-backed view in a shown window, read back from the X server.
class PresentTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        useOneScreen(1280, 800);
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "reads the window back from an X server";
        view = std::make_shared<LayerView>(NSMakeRect(0, 0, 200, 60));
        view->setWantsLayer(true);
        layer = view->layer();
        window = std::make_shared<NSWindow>(NSMakeRect(8, 8, 200, 60), NSWindowStyleMaskBorderless,
                                            NSBackingStoreBuffered, false);
        window->setLevel(NSStatusWindowLevel);
    }

    // Shows the window and waits until the screen shows colour at a point of the view.
    void showUntil(QPoint at, QColor color)
    {
        window->setContentView(view);
        window->orderFrontRegardless();
        widget = EventModel::widgetOf(view);
        ASSERT_EVENTUALLY_EQ(onScreen(widget, at), color, 10000);
        QCoreApplication::processEvents();
    }

    std::shared_ptr<NSWindow> window;
    std::shared_ptr<LayerView> view;
    std::shared_ptr<quartz::CALayer> layer;
    QWidget* widget = nullptr;
};

TEST_F(PresentTest, NewLayerContentsReachTheScreenInTheSameTurnWithoutARepaint)
{
    layer->setContentsGravity(quartz::kCAGravityCenter);
    setContents(*layer, solidImage(40, 20, QColor(200, 0, 0)));
    ASSERT_NO_FATAL_FAILURE(showUntil(QPoint(100, 30), QColor(200, 0, 0)));

    // A frame: new contents, then the turn of the event loop that follows.
    PaintCounter counter(widget);
    setContents(*layer, solidImage(40, 20, QColor(0, 0, 220)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(onScreen(widget, QPoint(100, 30)), QColor(0, 0, 220));
    EXPECT_EQ(onScreen(widget, QPoint(85, 25)), QColor(0, 0, 220)); // the image's own corner
    // Beside the image the window shows what it showed before.
    EXPECT_EQ(onScreen(widget, QPoint(10, 30)), onScreen(widget, QPoint(190, 30)));
    EXPECT_NE(onScreen(widget, QPoint(10, 30)), QColor(200, 0, 0));
    EXPECT_EQ(counter.paints, 0);

    // A repaint of the window shows the newest contents as well.
    widget->window()->repaint();
    EXPECT_EQ(onScreen(widget, QPoint(100, 30)), QColor(0, 0, 220));
}

TEST_F(PresentTest, AnImageThatFillsTheViewIsShownOverWhatTheWindowPaintedBeneathIt)
{
    layer->setContentsGravity(quartz::kCAGravityCenter);
    setContents(*layer, solidImage(40, 20, QColor(200, 0, 0)));
    ASSERT_NO_FATAL_FAILURE(showUntil(QPoint(100, 30), QColor(200, 0, 0)));
    const QColor beneath = onScreen(widget, QPoint(10, 30));
    ASSERT_EQ(beneath, onScreen(widget, QPoint(190, 30)));

    // Half-covering blue over the whole view, as a presented frame is.
    const QColor cover(0, 0, 220, 128);
    QImage expected(1, 1, QImage::Format_ARGB32_Premultiplied);
    expected.fill(beneath);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, solid(1, 1, cover));
    }
    PaintCounter counter(widget);
    setContents(*layer, solidImage(200, 60, cover));
    QCoreApplication::sendPostedEvents();
    // The old picture is gone from beneath: the blend is over the window's own pixels.
    for (const QPoint at : {QPoint(10, 30), QPoint(100, 30), QPoint(0, 0), QPoint(199, 59)})
        EXPECT_EQ(onScreen(widget, at), expected.pixelColor(0, 0)) << at.x() << "," << at.y();
    EXPECT_EQ(counter.paints, 0);
}

TEST_F(PresentTest, ASublayerThatMovesIsShownAtItsNewPlaceAndGoneFromItsOld)
{
    auto root = layer;
    root->setBackgroundColor(NSColor::blackColor()->CGColor());
    auto strip = quartz::CALayer::layer();
    quartz::CATransaction::begin();
    quartz::CATransaction::setDisableActions(true);
    strip->setFrame(NSMakeRect(10, 20, 40, 20));
    strip->setContents(solidImage(40, 20, QColor(0, 200, 0)));
    root->addSublayer(strip);
    quartz::CATransaction::commit();
    ASSERT_NO_FATAL_FAILURE(showUntil(QPoint(30, 30), QColor(0, 200, 0)));

    PaintCounter counter(widget);
    setContents(*strip, solidImage(40, 20, QColor(0, 120, 0)));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(onScreen(widget, QPoint(30, 30)), QColor(0, 120, 0));
    quartz::CATransaction::begin();
    quartz::CATransaction::setDisableActions(true);
    strip->setFrame(NSMakeRect(140, 20, 40, 20));
    strip->setContents(solidImage(40, 20, QColor(0, 0, 220)));
    quartz::CATransaction::commit();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(onScreen(widget, QPoint(160, 30)), QColor(0, 0, 220));
    EXPECT_EQ(onScreen(widget, QPoint(30, 30)), QColor(Qt::black));

    // A change of the root layer itself shows everywhere.
    root->setBackgroundColor(quartz::CGColorCreateSRGB(1, 1, 1, 1));
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(onScreen(widget, QPoint(30, 30)), QColor(Qt::white));
    EXPECT_EQ(onScreen(widget, QPoint(160, 30)), QColor(0, 0, 220));
    EXPECT_EQ(counter.paints, 0);
}

} // namespace
} // namespace quilvaron::appkit::test
