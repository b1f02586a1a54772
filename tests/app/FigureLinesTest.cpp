#include "FigureLines.h"

#include "Eventually.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using quilvaron::FigureLines;

namespace {

// Collects what the watched widget is asked to paint.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget& widget) { widget.installEventFilter(this); }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

    void reset()
    {
        paints = 0;
        painted = QRegion();
    }

    int paints = 0;
    QRegion painted;
};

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
