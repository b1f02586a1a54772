// Screenshots of the settings window and of the diagnostics window on the X
// server: for every look, every group box and every row the user can see must
// be drawn on screen, inside its window, at a size above zero.
#include "App.h"
#include "Eventually.h"
#include "TestFrames.h"
#include "TopLevelWindows.h"
#include "DebugHud.h"
#include "FigureLines.h"
#include "MagnifiedPreview.h"
#include "PanelDriver.h"
#include "VisualiserControls.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

const QStringList looks{"Bars", "Mirror", "Lines", "Ring", "Strands", "Terrain"};

bool onAnXDisplay()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Everything the user reads or works in a panel, with a name for messages:
// the top rows, each visible group box, and the label and control of each of
// its rows.
QList<QPair<QString, QWidget*>> visibleParts(const VisualiserControls& panel)
{
    QList<QPair<QString, QWidget*>> parts;
    const auto addForm = [&parts](const QString& prefix, QFormLayout* form) {
        for (int r = 0; r < form->rowCount(); ++r) {
            QLayoutItem* label = form->itemAt(r, QFormLayout::LabelRole);
            QLayoutItem* field = form->itemAt(r, QFormLayout::FieldRole);
            const QString text = label ? static_cast<QLabel*>(label->widget())->text() : QStringLiteral("Enabled");
            if (label)
                parts.append({prefix + text + QStringLiteral(" (label)"), label->widget()});
            if (field)
                parts.append({prefix + text, field->widget()});
        }
    };
    addForm(QString(), topForm(panel));
    for (QGroupBox* box : panel.findChildren<QGroupBox*>()) {
        if (box->isHidden())
            continue;
        parts.append({box->title(), box});
        addForm(box->title() + QLatin1Char('/'), qobject_cast<QFormLayout*>(box->layout()));
    }
    if (QPushButton* reset = resetButton(panel))
        parts.append({QStringLiteral("Reset to defaults"), reset});
    return parts;
}

bool isUniform(const QImage& image, const QRect& area)
{
    const QRect clipped = area.intersected(image.rect());
    if (clipped.isEmpty())
        return true;
    const QRgb first = image.pixel(clipped.topLeft());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            if (image.pixel(x, y) != first)
                return false;
    return true;
}

// What is wrong with one part in a screenshot of its window; `visibleArea` is
// the part of the window through which it can be seen.
QString problemWith(const QString& name, QWidget* part, QWidget* window, const QImage& shot, const QRect& visibleArea)
{
    const QRect rect(part->mapTo(window, QPoint(0, 0)), part->size());
    if (!part->isVisible())
        return name + QStringLiteral(": not shown");
    if (rect.width() <= 0 || rect.height() <= 0)
        return name + QStringLiteral(": zero size");
    if (!window->rect().contains(rect))
        return name + QStringLiteral(": outside the window");
    if (!visibleArea.contains(rect))
        return name + QStringLiteral(": clipped");
    if (isUniform(shot, rect))
        return name + QStringLiteral(": nothing drawn");
    return {};
}

QImage screenshotOf(QWidget* window)
{
    return window->screen()->grabWindow(window->winId()).toImage();
}

QString windowProblem(QWidget* window)
{
    const QRect screen = window->screen()->geometry();
    if (!screen.contains(window->frameGeometry()))
        return QStringLiteral("the window reaches past the screen");
    return {};
}

// The problems of every part in one screenshot of their window.
QStringList problemsOf(const QList<QPair<QString, QWidget*>>& parts, QWidget* window, const QImage& shot)
{
    QStringList problems;
    if (const QString problem = windowProblem(window); !problem.isEmpty())
        problems << problem;
    for (const auto& [name, part] : parts) {
        if (const QString problem = problemWith(name, part, window, shot, window->rect()); !problem.isEmpty())
            problems << problem;
    }
    return problems;
}

// Retries the checks until the window has painted what they look at.
void expectNoProblems(const std::function<QStringList()>& check, QWidget* window, const QString& what)
{
    QStringList problems;
    const bool clean = QTest::qWaitFor(
        [&] {
            problems = check();
            return problems.isEmpty();
        },
        5000);
    if (!clean) {
        const QString path = QDir::current().absoluteFilePath(QStringLiteral("tuning-look-%1.png").arg(what));
        screenshotOf(window).save(path);
        ADD_FAILURE() << what.toStdString() << ": " << problems.join(QStringLiteral("; ")).toStdString()
                      << " (screenshot " << path.toStdString() << ")";
    }
}

class TuningLook : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!onAnXDisplay())
            GTEST_SKIP() << "needs an X display to look at";
        QSettings().clear();
    }
    void TearDown() override { QSettings().clear(); }
};

} // namespace

TEST_F(TuningLook, EveryRowOfTheSettingsWindowIsOnScreenInsideTheWindow)
{
    App app(App::Options{});
    app.showSettings();
    QWidget* window = settingsWindow();
    VisualiserControls* panel = settingsPanel();
    ASSERT_NE(window, nullptr);
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    for (const QString& look : looks) {
        pickLook(*panel, look);
        window->raise();
        expectNoProblems(
            [&] { return problemsOf(visibleParts(*panel), window, screenshotOf(window)); },
            window, QStringLiteral("settings-") + look);
    }
}

TEST_F(TuningLook, EveryRowOfTheDiagnosticsWindowCanBeScrolledIntoView)
{
    test::TestFrames frames;
    App::Options options;
    options.windowed = true;
    App app(options, nullptr, &frames);
    frames.publish(0.6f, 1.0f);
    ASSERT_TRUE(app.start());
    DebugHud* window = diagnosticsWindow();
    ASSERT_NE(window, nullptr);
    VisualiserControls* panel = window->controls();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    ASSERT_EVENTUALLY(!window->previewArea()->shownSize().isEmpty(), 5000);
    auto* scroller = window->findChild<QScrollArea*>();
    ASSERT_NE(scroller, nullptr);

    for (const QString& look : looks) {
        pickLook(*panel, look);
        window->raise();
        expectNoProblems(
            [&] {
                const QList<QPair<QString, QWidget*>> above{
                    {QStringLiteral("preview"), const_cast<MagnifiedPreview*>(window->previewArea())},
                    {QStringLiteral("bands"), const_cast<FigureLines*>(window->bandsLabel())},
                    {QStringLiteral("stats"), const_cast<FigureLines*>(window->statsLabel())},
                };
                return problemsOf(above, window, screenshotOf(window));
            },
            window, QStringLiteral("diagnostics-") + look);

        // The panel scrolls under the figures: scroll each part into view as
        // a user would and look at it there. A group taller than the view is
        // seen a part at a time (its rows are looked at one by one), so for it
        // only its title counts.
        QScrollBar* bar = scroller->verticalScrollBar();
        for (const auto& [name, part] : visibleParts(*panel)) {
            QWidget* shown = part;
            const QString partName = name;
            expectNoProblems(
                [&] {
                    const QRect viewport(scroller->viewport()->mapTo(window, QPoint(0, 0)),
                                         scroller->viewport()->size());
                    const bool taller = qobject_cast<QGroupBox*>(shown) && shown->height() > viewport.height();
                    if (taller)
                        bar->setValue(shown->mapTo(panel, QPoint(0, 0)).y());
                    else
                        scroller->ensureWidgetVisible(shown, 0, 0);
                    const QImage shot = screenshotOf(window);
                    QString problem;
                    if (taller) {
                        const QRect title(shown->mapTo(window, QPoint(0, 0)), QSize(shown->width(), 24));
                        if (!viewport.contains(title) || isUniform(shot, title))
                            problem = partName + QStringLiteral(": its title cannot be brought into view");
                    } else {
                        problem = problemWith(partName, shown, window, shot, viewport);
                    }
                    return problem.isEmpty() ? QStringList() : QStringList{problem};
                },
                window, QStringLiteral("diagnostics-%1-%2").arg(look, QString(partName).replace('/', '-')));
        }
        scroller->verticalScrollBar()->setValue(0);
    }
}
