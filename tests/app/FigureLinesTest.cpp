#include "FigureLines.h"

#include "Eventually.h"
#include "PaintWatch.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QBackingStore>
#include <QStaticText>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using quilvaron::FigureLines;
using quilvaron::test::PaintWatch;

namespace {

class FigureLinesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFont mono(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        lines.setFont(mono);
        lines.setText(QStringLiteral("frame   1\nrms  -20.0\nstate   granted"));
        lines.resize(lines.sizeHint());
        lines.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&lines));
        ASSERT_EVENTUALLY(watch.paints > 0, 10000);
        spacing = QFontMetrics(lines.font()).lineSpacing();
    }

    FigureLines lines;
    PaintWatch watch{lines};
    int spacing = 0;
};

} // namespace

TEST_F(FigureLinesTest, TheSameTextAgainPaintsNothing)
{
    watch.reset();
    lines.setText(QStringLiteral("frame   1\nrms  -20.0\nstate   granted"));
    EXPECT_EQ(lines.text(), QStringLiteral("frame   1\nrms  -20.0\nstate   granted"));
    // A change of the last line afterwards: had the same text asked for a
    // paint, it would be part of the one that comes now.
    lines.setText(QStringLiteral("frame   1\nrms  -20.0\nstate   probing"));
    ASSERT_EVENTUALLY(watch.paints > 0, 10000);
    EXPECT_GE(watch.painted.boundingRect().top(), 2 * spacing - 1);
}

TEST_F(FigureLinesTest, AChangedLineRepaintsOnlyItsOwnStrip)
{
    watch.reset();
    lines.setText(QStringLiteral("frame   1\nrms  -19.5\nstate   granted"));
    ASSERT_EVENTUALLY(watch.paints > 0, 10000);
    const QRect strip = watch.painted.boundingRect();
    EXPECT_LE(strip.height(), spacing);
    EXPECT_GE(strip.top(), spacing - 1) << "the first line is not repainted";
    EXPECT_LE(strip.bottom(), 2 * spacing) << "the last line is not repainted";
}

TEST_F(FigureLinesTest, TheSizeFollowsTheLinesAndWidensWithTheLongestLine)
{
    const QSize before = lines.sizeHint();
    EXPECT_EQ(before.height(), 3 * spacing);
    lines.setText(QStringLiteral("frame   2\nrms  -20.0\nstate   likely denied"));
    EXPECT_GT(lines.sizeHint().width(), before.width());
    lines.setText(QStringLiteral("frame   2\nrms  -20.0"));
    EXPECT_EQ(lines.sizeHint().height(), 2 * spacing);
    lines.setText(QString());
    EXPECT_EQ(lines.sizeHint(), QSize(0, 0));
    EXPECT_EQ(lines.text(), QString());
}

// What the lines looked like when each was laid out whole as static text.
QImage asStaticText(const FigureLines& lines)
{
    QImage image(lines.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(lines.palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.setFont(lines.font());
    painter.setPen(lines.palette().color(QPalette::WindowText));
    const int spacing = QFontMetrics(lines.font()).lineSpacing();
    const QStringList texts = lines.text().split(QLatin1Char('\n'));
    const int top = std::max(0, (lines.height() - spacing * int(texts.size())) / 2);
    for (int i = 0; i < texts.size(); ++i) {
        QStaticText text(texts[i]);
        text.prepare(QTransform(), lines.font());
        painter.drawStaticText(QPointF(0, top + i * spacing), text);
    }
    return image;
}

TEST_F(FigureLinesTest, LinesSetFromKnownGlyphsLookAsIfEachWereLaidOutWhole)
{
    // The second and third texts reuse the characters and neighbours of the
    // first, and change a few: either way each line must come out exactly as
    // the text layout draws it. Characters outside plain ASCII come too.
    const QString texts[] = {
        QStringLiteral("frame         4321\nrms          -23.4 dB   (silence below -68)\nstate     granted\n[ .:-=+*#%@]"),
        QStringLiteral("frame         4312\nrms          -32.4 dB   (silence below -86)\nstate     likely denied\n[@%#*+=-:. ]"),
        QStringLiteral("frame         1234\nrms          -24.3 dB   (silence below -68)\nstate     gr\u00e4nted \u2014 ok\n[ .:-=+*#%@]"),
        QStringLiteral("frame         4321\nrms          -23.4 dB   (silence below -68)\nstate     granted\n[ .:-=+*#%@]"),
    };
    lines.resize(600, 4 * spacing);
    for (const QString& text : texts) {
        lines.setText(text);
        const QImage shown = lines.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage expected = asStaticText(lines);
        ASSERT_EQ(shown.size(), expected.size());
        EXPECT_TRUE(shown == expected) << text.toStdString();
    }
}

// The pixels of the window's backing store as the last repaints left them.
QImage painted(const QWidget& window)
{
    QPaintDevice* device = window.backingStore() ? window.backingStore()->paintDevice() : nullptr;
    if (!device || device->devType() != QInternal::Image)
        return QImage();
    return static_cast<const QImage*>(device)->copy(QRect(QPoint(0, 0), window.size())).convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
}

TEST_F(FigureLinesTest, AChangeRepaintsItsCharactersAndTheWindowShowsTheNewText)
{
    // A digit changed repaints about that digit; the window's backing store,
    // what goes to the display, holds the new text exactly, also after
    // numbers that grow, shrink and change at both ends.
    watch.reset();
    lines.setText(QStringLiteral("frame   2\nrms  -20.0\nstate   granted"));
    ASSERT_EVENTUALLY(watch.paints > 0, 10000);
    const QRect digit = watch.painted.boundingRect();
    EXPECT_LE(digit.bottom(), spacing) << "only the first line is repainted";
    EXPECT_LT(digit.width(), lines.width() / 2);
    EXPECT_GT(digit.right(), QFontMetrics(lines.font()).horizontalAdvance(QStringLiteral("frame   ")));

    const QString texts[] = {
        QStringLiteral("frame   2\nrms  -20.0\nstate   granted"), QStringLiteral("frame   10\nrms  -20.0\nstate   granted"),
        QStringLiteral("frame   9\nrms  -19.5\nstate   granted"), QStringLiteral("frame   9\nrms  -9.5\nstate   granted"),
        QStringLiteral("frame   9\nrms  -9.5\nstate   probing"), QStringLiteral("frame   9\nrms  +9.5\nstate   probing!"),
    };
    for (const QString& text : texts) {
        watch.reset();
        lines.setText(text);
        if (text != texts[0]) {
            ASSERT_EVENTUALLY(watch.paints > 0, 10000);
        }
        const QImage shown = painted(lines);
        ASSERT_EQ(shown.size(), lines.size());
        EXPECT_TRUE(shown == asStaticText(lines)) << text.toStdString();
    }
}
