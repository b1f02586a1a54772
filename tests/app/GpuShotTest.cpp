// The built program's one-frame image with the GPU looks: the strands drawn
// on the GPU, a look's bloom, and the bars where no device can be made.
#include "GpuContext.h"
#include "Settings.h"
#include "TestEnvironment.h"

#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString noGpuWarning = QStringLiteral("quilvaron: no GPU available for the strands look, using bars");

struct Shot {
    int exitCode = -1;
    QString log;
    QImage image;
};

// One windowed run with the test signal; `headless` takes the display away.
Shot shoot(const QString& look, bool headless = false)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("frame.png"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    if (headless) {
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(quilvaron::test::programPath(),
                  {QStringLiteral("--windowed"), QStringLiteral("--viz"), look, QStringLiteral("--shot"), path});
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError()), QImage(path)};
}

int litPixels(const QImage& image)
{
    int lit = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            lit += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
    return lit;
}

class GpuShot : public ::testing::Test {
protected:
    void SetUp() override { QSettings().clear(); }
    void TearDown() override { QSettings().clear(); }
};

} // namespace

TEST_F(GpuShot, TheStrandsLookIsDrawnOnTheGpu)
{
    if (!quilvaron::GpuContext::isAvailable())
        GTEST_SKIP() << "no GPU device can be made here";
    const Shot shot = shoot(QStringLiteral("strands"));
    EXPECT_EQ(shot.exitCode, 0) << shot.log.toStdString();
    EXPECT_FALSE(shot.log.contains(noGpuWarning)) << shot.log.toStdString();
    ASSERT_EQ(shot.image.size(), QSize(182, 44));
    EXPECT_GT(litPixels(shot.image), 500);
    // The strands taper to nothing before the image's ends.
    for (int y = 0; y < 44; ++y) {
        EXPECT_EQ(qAlpha(shot.image.pixel(0, y)), 0) << y;
        EXPECT_EQ(qAlpha(shot.image.pixel(181, y)), 0) << y;
    }
}

TEST_F(GpuShot, ALookWithItsBloomOnGlows)
{
    if (!quilvaron::GpuContext::isAvailable())
        GTEST_SKIP() << "no GPU device can be made here";
    const Shot glowing = shoot(QStringLiteral("ring"));
    EXPECT_EQ(glowing.exitCode, 0) << glowing.log.toStdString();
    ASSERT_FALSE(glowing.image.isNull()) << glowing.log.toStdString();

    // The same run with the ring's bloom switched off in its settings.
    {
        quilvaron::Settings settings(nullptr, QStringLiteral("quilvaron"));
        quilvaron::RenderStyle::Bloom off = settings.bloom(QStringLiteral("ring"), {});
        off.enabled = false;
        settings.setBloom(QStringLiteral("ring"), off);
    }
    const Shot plain = shoot(QStringLiteral("ring"));
    ASSERT_EQ(plain.image.size(), glowing.image.size());
    EXPECT_GT(litPixels(plain.image), 100);
    EXPECT_GT(litPixels(glowing.image), litPixels(plain.image) + 50);
}

TEST_F(GpuShot, WithoutADisplayTheStrandsLookDrawsBarsAndSaysSoOnce)
{
    // Qt's offscreen platform without an X server offers neither Vulkan nor
    // an OpenGL context.
    const Shot shot = shoot(QStringLiteral("strands"), true);
    EXPECT_EQ(shot.exitCode, 0) << shot.log.toStdString();
    EXPECT_EQ(shot.log.count(noGpuWarning), 1) << shot.log.toStdString();
    ASSERT_EQ(shot.image.size(), QSize(182, 44));
    EXPECT_GT(litPixels(shot.image), 200) << "the bars";
}
