// Runs the built program in its windowed mode with the one-frame image.
#include "TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <set>

namespace {

struct ShotRun {
    int exitCode = -1;
    QString log;
};

// Runs the program to its end and returns its exit code and what it wrote to standard error, where
// the tests look for its messages. The variable is added to a copy of the environment, so only the
// child sees it. A run over 30 seconds is recorded as a failure without stopping the caller, and
// the QProcess destructor then kills the child.
ShotRun runShot(const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(quilvaron::test::programPath(), QStringList{QStringLiteral("--windowed")} + arguments);
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// How many different colours the image holds; a blank image holds one.
size_t colourCount(const QImage& image)
{
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return colours.size();
}

} // namespace

TEST(WindowedShot, WritesTheFirstFrameFrom121AndQuits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.png"));
    const ShotRun run = runShot({QStringLiteral("--shot"), path});
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    // The message gives the size twice: 91 x 22 points at 2 pixels a point make 182 x 44 pixels.
    EXPECT_TRUE(run.log.contains(QStringLiteral("quilvaron: wrote %1 (182x44 px, 91.0 x 22.0 pt @ 2x)").arg(path)))
        << run.log.toStdString();

    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(182, 44));
    EXPECT_GT(colourCount(image), 8u) << "the test signal draws bars of many heights and shades";
}

TEST(WindowedShot, EachPainterLookWritesItsFirstFrameAtItsOwnWidth)
{
    struct Case {
        const char* look;
        QSize pixels;
        const char* points;
    };
    // The ring is square, 22 points each way and so 44 pixels, while the other looks share the
    // wide format.
    for (const Case c : {Case{"lines", {182, 44}, "91.0 x 22.0"}, Case{"mirror", {182, 44}, "91.0 x 22.0"},
                         Case{"ring", {44, 44}, "22.0 x 22.0"}, Case{"ridge", {182, 44}, "91.0 x 22.0"}}) {
        SCOPED_TRACE(c.look);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("frame.png"));
        const ShotRun run = runShot({QStringLiteral("--viz"), QString::fromLatin1(c.look), QStringLiteral("--shot"), path});
        EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
        // Each arg() fills the lowest number still open, so the calls have to stay in the order of
        // the placeholders.
        const QString line = QStringLiteral("quilvaron: wrote %1 (%2x%3 px, %4 pt @ 2x)")
                                 .arg(path)
                                 .arg(c.pixels.width())
                                 .arg(c.pixels.height())
                                 .arg(QString::fromLatin1(c.points));
        EXPECT_TRUE(run.log.contains(line)) << run.log.toStdString();
        const QImage image(path);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), c.pixels);
        EXPECT_GT(colourCount(image), 8u) << "the test signal draws the look in many shades";
    }
}

TEST(WindowedShot, ThePreviewScaleAndThePresetReachTheImage)
{
    QTemporaryDir dir;
    const QString mono = dir.filePath(QStringLiteral("mono.png"));
    const QString rainbow = dir.filePath(QStringLiteral("rainbow.png"));
    EXPECT_EQ(runShot({"--shot", mono, "--gradient", "mono", "--preview-scale", "1.5"}).exitCode, 0);
    EXPECT_EQ(runShot({"--shot", rainbow, "--gradient", "rainbow", "--preview-scale", "1.5"}).exitCode, 0);

    const QImage monoImage(mono);
    const QImage rainbowImage(rainbow);
    // The preview scale multiplies the 2x size: 182 * 1.5 = 273 and 44 * 1.5 = 66.
    EXPECT_EQ(monoImage.size(), QSize(273, 66));
    EXPECT_EQ(rainbowImage.size(), QSize(273, 66));

    // Mono draws in one hue; the rainbow runs through many.
    const auto hues = [](const QImage& image) {
        // Sorts the hues into twelve bins of 30 degrees, so that hue 200 falls into bin 6 and
        // close shades count as one.
        std::set<int> found;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor colour = image.pixelColor(x, y);
                // Skips faint and greyish pixels. A pure grey has hue -1, which the division would
                // turn into bin 0, the one for red.
                if (colour.alpha() > 200 && colour.hsvSaturation() > 80)
                    found.insert(colour.hsvHue() / 30);
            }
        return found.size();
    };
    // None is allowed too, for an image without any strongly coloured pixel.
    EXPECT_LE(hues(monoImage), 1u);
    EXPECT_GE(hues(rainbowImage), 5u);
}

TEST(WindowedShot, AnUnwritablePathIsReportedAndTheRunStillEnds)
{
    const ShotRun run = runShot({QStringLiteral("--shot"), QStringLiteral("/nonexistent-folder/frame.png")});
    // A failed write does not show in the exit code, only in the log.
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.log.contains(QStringLiteral("quilvaron: could not write /nonexistent-folder/frame.png")))
        << run.log.toStdString();
}

TEST(WindowedShot, VerifyModeMakesNoSurfaceAndWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("never.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    // Starts the program directly because runShot would add the windowed flag. The shot path is
    // passed along so that a file could appear if this mode did not ignore it.
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(quilvaron::test::programPath(), {QStringLiteral("--verify-audio"), QStringLiteral("--shot"), path});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(path));
}
