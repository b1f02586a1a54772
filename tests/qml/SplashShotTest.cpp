// Runs the program from a folder that holds nothing but the executable and
// looks at the screenshots it writes: the splash with its picture, the blue
// panel with the white marks and the wordmark where the layout puts them, and
// the welcome window's shot.
#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString log;
};

// The program copied into an empty folder and started there, so that
// nothing it could read lies beside it.
ProgramRun runAlone(const QTemporaryDir& folder, const QMap<QString, QString>& variables)
{
    const QString program = folder.filePath(QStringLiteral("quilvaron"));
    if (!QFile::exists(program))
        EXPECT_TRUE(QFile::copy(quilvaron::test::programPath(), program));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    for (auto it = variables.begin(); it != variables.end(); ++it)
        environment.insert(it.key(), it.value());
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(folder.path());
    process.start(program, {});
    EXPECT_TRUE(process.waitForFinished(30000)) << "the program quits after its shot";
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

// The share of pixels in a rectangle (in the splash's 640 x 480 logical
// pixels) that pass a test.
template <typename Test>
double share(const QImage& image, const QRectF& logical, Test test)
{
    const double scale = image.width() / 640.0;
    const QRect area = QRectF(logical.topLeft() * scale, logical.size() * scale).toAlignedRect() & image.rect();
    int passing = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            passing += test(image.pixelColor(x, y)) ? 1 : 0;
    return static_cast<double>(passing) / (area.width() * area.height());
}

bool brandBlue(const QColor& c)
{
    return std::abs(c.red() - 0x26) < 16 && std::abs(c.green() - 0x7a) < 16 && std::abs(c.blue() - 0xc8) < 16
        && c.alpha() == 255;
}

bool white(const QColor& c)
{
    return c.red() > 225 && c.green() > 225 && c.blue() > 225;
}

bool bluish(const QColor& c)
{
    return c.blue() > 110 && c.blue() > c.red() + 50;
}

class SplashShot : public ::testing::TestWithParam<int> {};

TEST_P(SplashShot, ShowsThePictureThePanelAndTheMarksInTheirPlaces)
{
    const int ratio = GetParam();
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("splash.png"));
    const ProgramRun run = runAlone(folder, {{QStringLiteral("QUILVARON_SPLASH_SHOT"), path},
                                      {QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio)}});
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    const QSize size(640 * ratio, 480 * ratio);
    EXPECT_TRUE(run.log.contains(QStringLiteral("quilvaron: wrote %1 (%2x%3 px)").arg(path).arg(size.width()).arg(size.height())))
        << run.log.toStdString();
    EXPECT_FALSE(run.log.contains("failed to load")) << run.log.toStdString();

    const QImage shot(path);
    ASSERT_EQ(shot.size(), size);

    // The panel: 0.155 H high, 0.057 H from the top, 0.00484 W from the right.
    EXPECT_GT(share(shot, QRectF(347, 84, 12, 14), brandBlue), 0.95) << "the blue panel's lower left";
    EXPECT_LT(share(shot, QRectF(330, 40, 10, 50), brandBlue), 0.05) << "nothing blue left of the panel";
    // The symbol, then the logotype, in white on the panel.
    EXPECT_GT(share(shot, QRectF(364, 38, 43, 43), white), 0.25) << "the symbol";
    EXPECT_GT(share(shot, QRectF(416, 41, 201, 37), white), 0.15) << "the logotype";
    EXPECT_GT(share(shot, QRectF(585, 82, 33, 12), white), 0.05) << "the version under the logotype";
    // The counters of the logotype's q and o let the panel show through.
    EXPECT_GT(share(shot, QRectF(425.4, 58.4, 2, 2), brandBlue), 0.9) << "inside the q";
    EXPECT_GT(share(shot, QRectF(559.3, 58.4, 2, 2), brandBlue), 0.9) << "inside the o";
    // The wordmark in blue at the lower left: 0.158 W wide, 0.060 W in, 0.085 H up.
    EXPECT_GT(share(shot, QRectF(38.4, 399.4, 101, 39.8), bluish), 0.15) << "the wordmark";
    // The picture fills the rest: not the dark ground alone.
    EXPECT_GT(share(shot, QRectF(150, 150, 340, 200), [](const QColor& c) { return c.value() > 120; }), 0.03)
        << "the illustration";
    // The border, and the corners cut round and left transparent.
    EXPECT_GT(share(shot, QRectF(1, 200, 3, 80), brandBlue), 0.9) << "the border";
    EXPECT_EQ(shot.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(shot.pixelColor(shot.width() - 1, shot.height() - 1).alpha(), 0);
}

INSTANTIATE_TEST_SUITE_P(PixelRatios, SplashShot, ::testing::Values(1, 2),
                         [](const auto& info) { return "Ratio" + std::to_string(info.param); });

TEST(SplashShotFailure, AShotThatCannotBeWrittenIsReportedAndTheProgramQuits)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("no/such/folder/splash.png"));
    const ProgramRun run = runAlone(folder, {{QStringLiteral("QUILVARON_SPLASH_SHOT"), path}});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.log.contains(QStringLiteral("quilvaron: could not write %1").arg(path))) << run.log.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(WelcomeShot, TheWelcomeWindowIsWrittenAfterTheGivenDelay)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("welcome.png"));
    const ProgramRun run = runAlone(folder, {{QStringLiteral("QUILVARON_WELCOME_SHOT"), path},
                                      {QStringLiteral("QUILVARON_WELCOME_SHOT_MS"), QStringLiteral("300")}});
    EXPECT_EQ(run.exitCode, 0) << run.log.toStdString();
    EXPECT_TRUE(run.log.contains(QStringLiteral("quilvaron: wrote %1 (560x").arg(path))) << run.log.toStdString();
    const QImage shot(path);
    ASSERT_EQ(shot.width(), 560);

    // The share of pixels in a rectangle of the window close to a colour.
    const auto shareNear = [&shot](const QRect& area, QColor colour, int tolerance = 16) {
        int passing = 0;
        const QRect inside = area & shot.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                passing += std::abs(c.red() - colour.red()) < tolerance && std::abs(c.green() - colour.green()) < tolerance
                    && std::abs(c.blue() - colour.blue()) < tolerance;
            }
        }
        return inside.isEmpty() ? 0.0 : double(passing) / (inside.width() * inside.height());
    };
    // The header's brand-blue panel at the right, over the illustration.
    EXPECT_GT(shareNear(QRect(470, 84, 80, 20), QColor("#267ac8")), 0.5);
    // The two built-in product bands in their colours, under the sign-up card.
    const QRect bands(28, 480, 504, 260);
    EXPECT_GT(shareNear(bands, QColor("#3449c6")), 0.05);
    EXPECT_GT(shareNear(bands, QColor("#00ff79")), 0.05);
    // The Subscribe button's face, brand blue, at the right of the card; its
    // fire lights the card above it.
    const QRect button(400, 420, 120, 50);
    EXPECT_GT(shareNear(button, QColor("#267ac8"), 40), 0.2);
    const QRect aboveButton(420, 395, 90, 20);
    EXPECT_LT(shareNear(aboveButton, QColor("#1e1e1c"), 6), 0.9) << "no glow over the card above the button";
    // The footer carries its links and the Done button in light ink.
    EXPECT_GT(shareNear(QRect(0, shot.height() - 50, 560, 40), QColor("#ffffff"), 40), 0.001);
}

} // namespace
