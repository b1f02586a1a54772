/*
 * Checks the text and the pixels of the debug window, then how much of its preview is repainted
 * when the picture changes. The text tests pass hand-filled frames to functions that need no
 * window, with FixedSource supplying the capture figures where a source is wanted. The pixel tests
 * build the expected picture with magnifiedOnGround and compare it with what shownPicture renders
 * from the widget. The repaint test also records paints, so its first paint has to be over before
 * a change is measured.
 */
#include "AudioSource.h"
#include "DebugHud.h"
#include "FigureLines.h"
#include "MagnifiedPreview.h"
#include "Eventually.h"
#include "PaintWatch.h"

#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QLabel>
#include <QPixmap>
#include <QTest>
#include <gtest/gtest.h>

using namespace quilvaron;

namespace {

// A capture source with fixed figures, for the capture lines.
class FixedSource : public AudioSource {
public:
    bool start() override { return true; }
    void stop() override {}
    bool isRunning() const override { return true; }
    double sampleRate() const override { return 48000.0; }
    unsigned formatEpoch() const override { return 3; }
    PermissionState permissionState() const override { return PermissionState::Granted; }
    SampleRing* ring() override { return nullptr; }
    quint64 callbackCount() const override { return 1234; }
    quint64 overrunCount() const override { return 2; }
    QString statusText() const override { return status; }
    quint64 inputBacklogFrames() const override { return 77; }

    // Public and writable, so that a test can change the text between two calls of statsText.
    QString status = QStringLiteral("tap-only aggregate");
};

// Gives the first bands entries the same level. A bands of zero or below skips the loop but is
// still stored as bandCount, which is how the empty and negative cases of bandLine are made.
FrameState frameWithLevels(float level, int bands = 28)
{
    FrameState frame;
    frame.bandCount = bands;
    for (int i = 0; i < bands; ++i)
        frame.levels[i] = level;
    return frame;
}

// The picture magnified k times, every pixel repeated, on the dark ground.
QImage magnifiedOnGround(const QImage& image, int k)
{
    QImage expected(image.size() * k, QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(0x10, 0x10, 0x14));
    QPainter painter(&expected);
    // FastTransformation repeats the nearest pixel; smooth scaling would blend neighbours and no
    // exact comparison could hold. Drawing over the filled ground lets translucent pixels mix with
    // it.
    painter.drawImage(0, 0, image.scaled(image.size() * k, Qt::KeepAspectRatio, Qt::FastTransformation));
    painter.end();
    return expected;
}

// What the preview shows of its picture.
QImage shownPicture(const MagnifiedPreview& preview)
{
    // QWidget::grab is not const, hence the cast. The result is converted to the format
    // magnifiedOnGround uses, because QImage's comparison takes the format into account as well as
    // the pixels.
    return const_cast<MagnifiedPreview&>(preview)
        .grab(preview.imageRect())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

TEST(DebugHud, TheBandLineMapsLevelsOntoTheRamp)
{
    EXPECT_EQ(DebugHud::bandLine(frameWithLevels(1.0f)), QString(28, QLatin1Char('@')));
    EXPECT_EQ(DebugHud::bandLine(frameWithLevels(0.05f)), QString(28, QLatin1Char(' ')));
    // The level times nine, cut down to a whole number, picks one of ten characters: 0.5 gives
    // 4.5, so index 4, '='. Levels beyond either end, such as 7 and -1, take the last or the first
    // character.
    EXPECT_EQ(DebugHud::bandLine(frameWithLevels(0.5f)), QString(28, QLatin1Char('=')));
    EXPECT_EQ(DebugHud::bandLine(frameWithLevels(7.0f)), QString(28, QLatin1Char('@')));
    EXPECT_EQ(DebugHud::bandLine(frameWithLevels(-1.0f)), QString(28, QLatin1Char(' ')));
    EXPECT_EQ(DebugHud::bandLine(frameWithLevels(0.5f, 0)), QString());
    EXPECT_EQ(DebugHud::bandLine(frameWithLevels(0.5f, -3)), QString());

    FrameState ramp = frameWithLevels(0.0f, 10);
    // Puts each level in the middle of its step, away from rounding at the borders: i = 3 gives
    // 3.5 / 9, which maps back to index 3. The last, 9.5 / 9, lies above 1 and is held at index 9.
    for (int i = 0; i < 10; ++i)
        ramp.levels[i] = (i + 0.5f) / 9.0f;
    EXPECT_EQ(DebugHud::bandLine(ramp), QStringLiteral(" .:-=+*#%@@").left(10));
}

TEST(DebugHud, ANewFrameShowsSilenceAndAnUnknownState)
{
    const QString text = DebugHud::statsText(FrameState{}, nullptr);
    EXPECT_EQ(text, "frame            0\n"
                    "rms         -120.0 dB   (silence below -68)\n"
                    "agc            0.0 dB\n"
                    "presence      0.00\n"
                    "epoch            0\n"
                    "state     unknown");
}

TEST(DebugHud, StatesOutsideTheKnownOnesShowAQuestionMark)
{
    FrameState frame;
    frame.permissionState = 7;
    EXPECT_TRUE(DebugHud::statsText(frame, nullptr).endsWith("state     ?"));
    frame.permissionState = 3;
    EXPECT_TRUE(DebugHud::statsText(frame, nullptr).endsWith("state     likely denied"));
}

TEST(DebugHud, TheCaptureLinesFollowWhileASourceIsSet)
{
    FixedSource source;
    FrameState frame;
    frame.frameIndex = 4321;
    frame.rmsDb = -23.4f;
    frame.agcDb = 6.0f;
    frame.presence = 0.5f;
    frame.epoch = 2;
    frame.permissionState = 2;

    const QStringList lines = DebugHud::statsText(frame, &source).split('\n');
    // Six lines come from the frame and five from the source. This has to be an assertion that
    // stops the test, since the lines below index into the list.
    ASSERT_EQ(lines.size(), 11);
    EXPECT_EQ(lines[0], "frame         4321");
    EXPECT_EQ(lines[1], "rms          -23.4 dB   (silence below -68)");
    EXPECT_EQ(lines[3], "presence      0.50");
    EXPECT_EQ(lines[5], "state     granted");
    EXPECT_EQ(lines[6], "rate         48000 Hz");
    EXPECT_EQ(lines[7], "callbacks     1234");
    EXPECT_EQ(lines[8], "overruns         2");
    EXPECT_EQ(lines[9], "capture   tap-only aggregate");
    EXPECT_EQ(lines[10], "mic queue       77 frames");

    // A status text is shown as it is, place markers and all.
    source.status = QStringLiteral("odd %1 %5 text");
    EXPECT_EQ(DebugHud::statsText(frame, &source).split('\n')[9], "capture   odd %1 %5 text");
}

TEST(DebugHud, ThePreviewIsMagnifiedToAboutTwelveHundredPixels)
{
    // The factor is 1200 divided by the width, rounded down and at least 1: 1200 / 56 gives 21, so
    // 1176 pixels, and 1300 would give 0 but stays at 1. A width of 0 counts as 1, which avoids a
    // division by zero.
    const struct {
        int width;
        int factor;
    } cases[] = {{56, 21}, {182, 6}, {1300, 1}, {1200, 1}, {1, 1200}, {0, 1200}};
    for (const auto& c : cases)
        EXPECT_EQ(DebugHud::magnification(c.width), c.factor) << c.width;

    DebugHud hud;
    QImage image(56, 22, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    hud.setPreview(image);
    EXPECT_EQ(hud.previewArea()->shownSize(), QSize(56 * 21, 22 * 21));

    // A null image leaves the shown size as it was, 1176 by 462 pixels.
    hud.setPreview(QImage());
    EXPECT_EQ(hud.previewArea()->shownSize(), QSize(56 * 21, 22 * 21));
}

TEST(DebugHud, TheWindowShowsTheRampTheStatsAndThePreview)
{
    FixedSource source;
    DebugHud hud(&source);
    EXPECT_EQ(hud.windowTitle(), QStringLiteral("quilvaron \u2014 debug"));
    EXPECT_EQ(hud.size(), QSize(620, 780));

    hud.setFrame(frameWithLevels(1.0f));
    EXPECT_EQ(hud.bandsLabel()->text(), "[" + QString(28, QLatin1Char('@')) + "]");
    EXPECT_TRUE(hud.statsLabel()->text().contains("capture   tap-only aggregate"));
    EXPECT_EQ(hud.shownFrame().levels[0], 1.0f);

    QImage preview(40, 10, QImage::Format_ARGB32_Premultiplied);
    preview.fill(QColor(0, 255, 0));
    hud.setPreview(preview);
    hud.show();
    // Waits for the window system to show the window, so that layout has given the labels and the
    // preview their geometry before it is read.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hud));

    const QImage shot = hud.grab().toImage();
    const QRect previewArea = hud.previewArea()->geometry();
    const QPoint centre = previewArea.center();
    EXPECT_EQ(QColor(shot.pixel(centre)).green(), 255);
    EXPECT_EQ(QColor(shot.pixel(centre)).red(), 0);

    // The band and stats labels are drawn: their areas hold more than one colour.
    for (const FigureLines* label : {hud.bandsLabel(), hud.statsLabel()}) {
        const QImage area = shot.copy(label->geometry());
        // The top left pixel stands for the background; the loops stop at the first pixel that
        // differs. A label that drew no text would be one flat colour.
        const QRgb first = area.pixel(0, 0);
        bool varied = false;
        for (int y = 0; y < area.height() && !varied; ++y)
            for (int x = 0; x < area.width() && !varied; ++x)
                varied = area.pixel(x, y) != first;
        EXPECT_TRUE(varied) << label->text().toStdString();
    }
}

TEST(DebugHud, ThePreviewRepeatsEveryPixelExactlyWhateverCameBefore)
{
    // One window serves all three sizes, so anything kept from an earlier picture would show up in
    // a later comparison. The factors are 21, 13 and 21 again.
    DebugHud hud;
    // Two sizes in turn, and translucent pixels, which show the dark ground
    // through them and nothing of the picture before.
    for (const QSize size : {QSize(56, 22), QSize(91, 44), QSize(56, 22)}) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Neighbouring pixels differ in colour, so a shifted or blended pixel is noticed. Where x
        // + y is a multiple of 3 the alpha is 90, otherwise 255. The values are premultiplied
        // first because setPixel stores them as given in this format.
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                image.setPixel(x, y, qPremultiply(qRgba((x * 37) & 255, (y * 91) & 255, 128, (x + y) % 3 ? 255 : 90)));
        hud.setPreview(image);
        const int k = DebugHud::magnification(size.width());
        const QImage expected = magnifiedOnGround(image, k);
        const MagnifiedPreview* preview = hud.previewArea();
        ASSERT_EQ(preview->shownSize(), expected.size());
        hud.layout()->activate(); // makes room for the picture
        // A picture reaching outside the widget would be cut off by the grab, and the comparison
        // after it would fail for the wrong reason.
        ASSERT_TRUE(preview->rect().contains(preview->imageRect()));
        const QImage shown = shownPicture(*preview);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected) << size.width() << "x" << size.height();
    }
}

TEST(MagnifiedPreview, ANewPictureRepaintsOnlyTheColumnsThatChangedAndShowsThemExactly)
{
    constexpr int k = 4;
    QImage image(60, 20, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qPremultiply(qRgba((x * 41) & 255, (y * 13) & 255, 200, x % 4 ? 255 : 120)));
    MagnifiedPreview preview;
    quilvaron::test::PaintWatch watch(preview);
    preview.setImage(image, k);
    // The size hint is only taken after setImage, once there is a picture to make room for: 60 by
    // 20 pixels at factor 4 need 240 by 80.
    preview.resize(preview.sizeHint());
    preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    // The first paint covers the whole widget. Left pending, it could merge with the first case's
    // repaint and widen the recorded region.
    ASSERT_EVENTUALLY(watch.paints > 0, 10000);
    const QPoint at = preview.imageRect().topLeft();

    // Each case changes some pixels of the picture before; the repaint covers
    // the columns of 16 pixels they lie in, from the first changed row to the
    // last, magnified. The same picture again asks for no repaint: one would
    // be part of the next case's paint.
    const struct {
        const char* what;
        std::vector<QPoint> changed;
        // Each column has its own row range. In the last case the rows are 19 and 0, yet each
        // column repaints one row, not all twenty; the last column is 12 wide because 60 - 48 =
        // 12.
        std::vector<QRect> repainted; // in picture pixels
    } cases[] = {
        {"one pixel", {{37, 5}}, {QRect(32, 5, 16, 1)}},
        {"the same picture again", {}, {}},
        {"two pixels of one column", {{17, 2}, {30, 11}}, {QRect(16, 2, 16, 10)}},
        {"the narrow last column and the first", {{59, 19}, {0, 0}}, {QRect(48, 19, 12, 1), QRect(0, 0, 16, 1)}},
    };
    for (const auto& c : cases) {
        watch.reset();
        // Changes add up: each case starts from the picture the case before left behind, so the
        // order of the cases matters.
        for (const QPoint& p : c.changed)
            image.setPixel(p, qPremultiply(qRgba(255, 255, 255, 60)));
        preview.setImage(image, k);
        // Picture pixels become widget pixels by scaling and then shifting by the picture's
        // corner. QRect(32, 5, 16, 1) becomes 64 by 4 pixels, 128 to the right of that corner and
        // 20 below it.
        QRegion expected;
        for (const QRect& r : c.repainted)
            expected += QRect(at + r.topLeft() * k, r.size() * k);
        // With no change expected there is no paint to wait for, and waiting would run into the
        // time limit.
        if (!expected.isEmpty()) {
            ASSERT_EVENTUALLY(watch.paints > 0, 10000);
            EXPECT_EQ(watch.painted, expected) << c.what;
        }
        // Grabbing renders the widget again, so it comes after the recorded region has been
        // compared.
        EXPECT_TRUE(shownPicture(preview) == magnifiedOnGround(image, k)) << c.what;
    }
}
