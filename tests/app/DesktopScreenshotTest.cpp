// Runs the built program on the test's X display and looks at the screen: the
// animation must appear in the menu-bar strip, or with --fake-notch in the
// panel at the top centre.
#include "TestEnvironment.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Coloured pixels (the bars' presets are saturated) in a region of the screen.
int colouredPixels(const QImage& screen, const QRect& region)
{
    int count = 0;
    const QRect area = region.intersected(screen.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (screen.pixelColor(x, y).hsvSaturation() > 90 && screen.pixelColor(x, y).value() > 60)
                ++count;
    return count;
}

QImage screenWhileRunning(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(quilvaron::test::programPath(), arguments);
    EXPECT_TRUE(process.waitForStarted(10000));
    process.waitForFinished(2500); // it keeps running; this only lets it draw
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(10000));
    EXPECT_EQ(process.exitCode(), 0);
    return shot;
}

bool onAnXDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

TEST(DesktopScreenshot, TheMenuBarStripShowsTheAnimation)
{
    if (!onAnXDisplay())
        GTEST_SKIP() << "needs an X display to look at";
    const QImage screen = screenWhileRunning({});
    ASSERT_FALSE(screen.isNull());
    const int strip = 24;
    EXPECT_GT(colouredPixels(screen, QRect(screen.width() / 2, 0, screen.width() / 2, strip)), 50);
    // The launch splash sits in the middle of the screen meanwhile.
    const QRect splash(screen.rect().center() - QPoint(320, 240), QSize(640, 480));
    const QRect below(0, strip + 4, screen.width(), screen.height() - strip - 4);
    EXPECT_EQ(colouredPixels(screen, below) - colouredPixels(screen, below & splash), 0)
        << "nothing but the splash is drawn below the menu bar";
}

TEST(DesktopScreenshot, WithAFakeNotchThePanelAtTheTopCentreShowsTheAnimation)
{
    if (!onAnXDisplay())
        GTEST_SKIP() << "needs an X display to look at";
    const QImage screen = screenWhileRunning({QStringLiteral("--fake-notch")});
    ASSERT_FALSE(screen.isNull());
    const int centre = screen.width() / 2;
    EXPECT_GT(colouredPixels(screen, QRect(centre - 200, 0, 400, 120)), 50);
}
