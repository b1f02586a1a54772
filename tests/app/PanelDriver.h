/*
 * Lets tests drive a tuning panel from a table of rows, each tying an on-screen group and label to
 * a range and to one field of the tuning groups. Lookups go from group title to form to row label
 * and end at the actual widget, which the input helpers then click or type into. GroupSpies
 * records the signals the panel sends in response, while load() goes the other way and feeds
 * values in through the setters. expectShows() closes the circle by comparing each widget with its
 * field.
 */
#pragma once

// Finds the controls of a tuning panel by what a user reads on screen (group
// titles and row labels) and works them with the keyboard and the mouse.

#include "Eventually.h"
#include "RenderStyle.h"
#include "SurfaceStyle.h"
#include "VisualiserControls.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace quilvaron::test {

// Every parameter group a panel edits, compared whole.
using Groups = LookTuning;

// Selects how expectShows() reads a row: a spin box holding the number, a slider with a value
// label beside it, or a check box.
enum class RowKind { Integer, Slider, Check };

// One row of a panel as the user sees it, and the field it edits.
struct RowCase {
    // Has to equal the title of the group box exactly, since groupBox() compares the text.
    QString group;
    QString label; // empty for the "Enabled" check box
    RowKind kind;
    // The limits serve two purposes: integers are clamped to them, and slider positions are scaled
    // between them.
    double min;
    double max;
    std::function<double(const Groups&)> get;
    std::function<void(Groups&, double)> set;
};

// Joins two member pointers: the first picks the group inside Groups, the second the field inside
// that group. Both are captured by value, so the row stays usable after this call. Values travel
// as double whatever the field's type and are cast back on writing, so 12.7 stored in an int field
// becomes 12 and 1 stored in a bool field becomes true.
template <typename Group, typename Field>
RowCase rowCase(const char* group, const char* label, RowKind kind, double min, double max, Group Groups::*which,
                Field Group::*field)
{
    return {QString::fromUtf8(group), QString::fromUtf8(label), kind, min, max,
            [which, field](const Groups& g) { return double((g.*which).*field); },
            [which, field](Groups& g, double v) { (g.*which).*field = static_cast<Field>(v); }};
}

// The 49 rows, group by group, in the order the panel shows them.
inline std::vector<RowCase> allRows()
{
    using S = RenderStyle::Strands;
    using R = RenderStyle::Ridge;
    using L = RenderStyle::Lines;
    using M = RenderStyle::Mirror;
    using G = RenderStyle::Ring;
    using B = RenderStyle::Bloom;
    const auto I = RowKind::Integer;
    const auto D = RowKind::Slider;
    // Titles and field names do not always agree: Terrain edits ridge, Glow edits bloom and Bounce
    // edits damping. A new row needs the label and limits of the panel itself, because
    // expectShows() derives the expected widget state from them.
    return {
        rowCase("Strands", "Count", I, 1, 2048, &Groups::strands, &S::count),
        rowCase("Strands", "Radius", D, 0.01, 0.4, &Groups::strands, &S::radius),
        rowCase("Strands", "Thickness pt", D, 0.1, 4.0, &Groups::strands, &S::thicknessPt),
        rowCase("Strands", "Fill", D, 0.4, 4.0, &Groups::strands, &S::fill),
        rowCase("Strands", "Tilt", D, 0.0, 80.0, &Groups::strands, &S::tiltDegrees),
        rowCase("Strands", "Twists", D, 0.0, 4.0, &Groups::strands, &S::twists),
        rowCase("Strands", "Spin", D, 0.0, 2.0, &Groups::strands, &S::spinRate),
        rowCase("Strands", "Opacity", D, 0.05, 1.0, &Groups::strands, &S::opacity),
        rowCase("Strands", "Audio gain", D, 0.5, 4.0, &Groups::strands, &S::audioGain),
        rowCase("Terrain", "Rows", I, 2, 96, &Groups::ridge, &R::rows),
        rowCase("Terrain", "Subdivision", I, 1, 8, &Groups::ridge, &R::subdivision),
        rowCase("Terrain", "Column stride", I, 0, 24, &Groups::ridge, &R::columnStride),
        rowCase("Terrain", "Depth", D, 0.2, 4.0, &Groups::ridge, &R::depth),
        rowCase("Terrain", "Amplitude", D, 0.1, 1.0, &Groups::ridge, &R::amplitude),
        rowCase("Terrain", "Line width pt", D, 0.2, 3.0, &Groups::ridge, &R::lineWidthPt),
        rowCase("Lines", "Count", I, 4, 512, &Groups::lines, &L::count),
        rowCase("Lines", "Width pt", D, 0.2, 4.0, &Groups::lines, &L::widthPt),
        rowCase("Lines", "Inset", D, 0.0, 0.4, &Groups::lines, &L::verticalInset),
        rowCase("Lines", "Height response", D, 0.0, 1.0, &Groups::lines, &L::heightResponse),
        rowCase("Lines", "Floor", D, 0.0, 0.5, &Groups::lines, &L::floorLevel),
        rowCase("Lines", "Gamma", D, 0.5, 4.0, &Groups::lines, &L::gamma),
        rowCase("Lines", "Attack", D, 0.05, 1.0, &Groups::lines, &L::attack),
        rowCase("Lines", "Release", D, 0.02, 1.0, &Groups::lines, &L::release),
        rowCase("Mirror", "Count", I, 4, 512, &Groups::mirror, &M::count),
        rowCase("Mirror", "Width pt", D, 0.3, 6.0, &Groups::mirror, &M::widthPt),
        rowCase("Mirror", "Inset", D, 0.0, 0.4, &Groups::mirror, &M::verticalInset),
        rowCase("Mirror", "Stiffness", D, 0.05, 0.8, &Groups::mirror, &M::stiffness),
        rowCase("Mirror", "Bounce", D, 0.6, 0.98, &Groups::mirror, &M::damping),
        rowCase("Mirror", "Rest height pt", D, 0.0, 3.0, &Groups::mirror, &M::minHalfPt),
        rowCase("Ring", "Segments", I, 24, 720, &Groups::ring, &G::segments),
        rowCase("Ring", "Base radius", D, 0.1, 0.9, &Groups::ring, &G::baseRadius),
        rowCase("Ring", "Reach", D, 0.05, 0.8, &Groups::ring, &G::reach),
        rowCase("Ring", "Line width pt", D, 0.3, 4.0, &Groups::ring, &G::lineWidthPt),
        rowCase("Ring", "Separation", D, 0.0, 0.8, &Groups::ring, &G::separation),
        rowCase("Ring", "Offset", D, 0.0, 0.15, &Groups::ring, &G::constantOffset),
        rowCase("Ring", "Fill", D, 0.0, 1.0, &Groups::ring, &G::fillOpacity),
        rowCase("Ring", "Margin", D, 0.0, 0.4, &Groups::ring, &G::margin),
        rowCase("Ring", "Layer opacity", D, 0.1, 1.0, &Groups::ring, &G::layerOpacity),
        rowCase("Ring", "Stiffness", D, 0.05, 0.8, &Groups::ring, &G::stiffness),
        rowCase("Ring", "Bounce", D, 0.6, 0.98, &Groups::ring, &G::damping),
        rowCase("Glow", "", RowKind::Check, 0, 1, &Groups::bloom, &B::enabled),
        rowCase("Glow", "Threshold", D, 0.0, 0.8, &Groups::bloom, &B::threshold),
        rowCase("Glow", "Knee", D, 0.0, 0.8, &Groups::bloom, &B::knee),
        rowCase("Glow", "Intensity", D, 0.0, 4.0, &Groups::bloom, &B::intensity),
        rowCase("Glow", "Radius", D, 0.5, 8.0, &Groups::bloom, &B::radius),
        rowCase("Glow", "Dispersion", D, 0.0, 0.15, &Groups::bloom, &B::dispersion),
        rowCase("Glow", "Rays", D, 0.0, 0.4, &Groups::bloom, &B::radialBlur),
        rowCase("Glow", "Ray length", D, 0.0, 1.0, &Groups::bloom, &B::rayLength),
        rowCase("Glow", "Ray decay", D, 0.7, 0.99, &Groups::bloom, &B::rayDecay),
    };
}

inline QString describe(const RowCase& row)
{
    return row.group + QLatin1Char('/') + (row.label.isEmpty() ? QStringLiteral("Enabled") : row.label);
}

inline QGroupBox* groupBox(const QWidget& panel, const QString& title)
{
    // The search is recursive, so a box is found however deeply it is nested in the panel.
    for (QGroupBox* box : panel.findChildren<QGroupBox*>()) {
        if (box->title() == title)
            return box;
    }
    return nullptr;
}

// The field widget of the row with that label in a form; an empty label finds
// the first row that has none.
inline QWidget* formField(QFormLayout* form, const QString& label)
{
    if (!form)
        return nullptr;
    for (int r = 0; r < form->rowCount(); ++r) {
        QLayoutItem* labelItem = form->itemAt(r, QFormLayout::LabelRole);
        QLayoutItem* fieldItem = form->itemAt(r, QFormLayout::FieldRole);
        // A row may lack a label item, or its label may be something other than a QLabel. Both
        // leave the shown text empty, which is how an empty label finds the Glow check box.
        auto* text = labelItem ? qobject_cast<QLabel*>(labelItem->widget()) : nullptr;
        const QString shown = text ? text->text() : QString();
        if (shown == label && fieldItem)
            return fieldItem->widget();
    }
    return nullptr;
}

inline QFormLayout* topForm(const QWidget& panel)
{
    QLayout* layout = panel.layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        // Looks just at layouts nested directly in the panel's own layout. The forms inside group
        // boxes belong to those boxes, so they cannot be mistaken for the top form with Look and
        // Magnify.
        if (auto* form = qobject_cast<QFormLayout*>(layout->itemAt(i)->layout()))
            return form;
    }
    return nullptr;
}

inline QWidget* rowField(const QWidget& panel, const RowCase& row)
{
    QGroupBox* box = groupBox(panel, row.group);
    // A missing box or a layout of another type ends as null here, because formField() accepts a
    // null form. Callers can therefore test the final widget alone.
    return box ? formField(qobject_cast<QFormLayout*>(box->layout()), row.label) : nullptr;
}

inline QComboBox* lookPicker(const QWidget& panel)
{
    return qobject_cast<QComboBox*>(formField(topForm(panel), QStringLiteral("Look")));
}

inline QSpinBox* magnifyBox(const QWidget& panel)
{
    return qobject_cast<QSpinBox*>(formField(topForm(panel), QStringLiteral("Magnify")));
}

inline QSlider* rowSlider(const QWidget& panel, const RowCase& row)
{
    // For slider rows the field is a container, with the slider and its value label as
    // descendants. Spin box and check box rows have the control itself as the field, so those
    // helpers cast instead of searching.
    QWidget* field = rowField(panel, row);
    return field ? field->findChild<QSlider*>() : nullptr;
}

inline QLabel* rowValueLabel(const QWidget& panel, const RowCase& row)
{
    QWidget* field = rowField(panel, row);
    return field ? field->findChild<QLabel*>() : nullptr;
}

inline QSpinBox* rowSpinBox(const QWidget& panel, const RowCase& row)
{
    return qobject_cast<QSpinBox*>(rowField(panel, row));
}

inline QCheckBox* rowCheckBox(const QWidget& panel, const RowCase& row)
{
    return qobject_cast<QCheckBox*>(rowField(panel, row));
}

inline QPushButton* resetButton(const QWidget& panel)
{
    for (QPushButton* button : panel.findChildren<QPushButton*>()) {
        if (button->text() == QLatin1String("Reset to defaults"))
            return button;
    }
    return nullptr;
}

inline const RowCase& findRow(const QString& group, const QString& label)
{
    // Static so that the table is built once and the returned reference stays valid for later
    // callers.
    static const std::vector<RowCase> rows = allRows();
    for (const RowCase& row : rows) {
        if (row.group == group && row.label == label)
            return row;
    }
    // Ends the whole run, so a mistyped group or label in a test cannot go on with a wrong row.
    qFatal("no row %s/%s", qPrintable(group), qPrintable(label));
}

// Picks a look as a user does: opens the picker with a click, walks the list
// with the arrow keys and takes the entry with Return.
inline void pickLook(QWidget& panel, const QString& text)
{
    QComboBox* picker = lookPicker(panel);
    const int wanted = picker->findText(text);
    ASSERT_GE(wanted, 0) << text.toStdString();
    // Nothing to pick, so the popup stays closed and no input is sent.
    if (picker->currentIndex() == wanted)
        return;
    QTest::mouseClick(picker, Qt::LeftButton);
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // Steps one entry at a time towards the wanted row; from row 0 to row 3 that is three Down
    // presses. The guard stops after 16 presses in case the selection does not move, and the text
    // check below then reports the failure.
    for (int guard = 0; list->currentIndex().row() != wanted && guard < 16; ++guard)
        QTest::keyClick(list, list->currentIndex().row() < wanted ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(picker->currentText(), text);
    // Waits for the popup to close, so that input sent afterwards reaches the panel and not the
    // list.
    ASSERT_EVENTUALLY(!list->window()->isVisible(), 5000);
}

// Clicks a check box on its box and text (it may be laid out wider than that).
inline void clickCheckBox(QCheckBox* check)
{
    QStyleOptionButton option;
    option.initFrom(check);
    // The style computes the clickable area from this option, so the text has to be set before
    // asking for the rectangle.
    option.text = check->text();
    const QRect area = check->style()->subElementRect(QStyle::SE_CheckBoxClickRect, &option, check);
    QTest::mouseClick(check, Qt::LeftButton, {}, area.center());
}

// Moves a slider row to a position with Home and the arrow keys.
inline void slideTo(QSlider* slider, int position)
{
    // Home gives a known start at the minimum. Page Up is used while a full page does not
    // overshoot, then Right covers the rest: with a page of 100 and a step of 1, position 250
    // takes two pages and fifty steps. The position must lie within the slider's range, since both
    // loops wait for the value to reach it.
    QTest::keyClick(slider, Qt::Key_Home);
    const int page = slider->pageStep();
    while (slider->value() + page <= position)
        QTest::keyClick(slider, Qt::Key_PageUp);
    while (slider->value() < position)
        QTest::keyClick(slider, Qt::Key_Right);
}

// Selects what a spin box shows, types over it and ends the edit with Enter.
inline void typeInto(QSpinBox* box, const QString& text)
{
    box->setFocus();
    // Selecting everything first makes the typed text replace the old number instead of being
    // inserted into it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The six group signals of one panel, and what the last of each carried.
class GroupSpies {
public:
    // Recording starts at construction, so changes made to the panel earlier are not counted. The
    // panel has to exist before its spies.
    explicit GroupSpies(VisualiserControls& panel)
        : strands(&panel, &VisualiserControls::strandsRequested)
        , ridge(&panel, &VisualiserControls::ridgeRequested)
        , lines(&panel, &VisualiserControls::linesRequested)
        , mirror(&panel, &VisualiserControls::mirrorRequested)
        , ring(&panel, &VisualiserControls::ringRequested)
        , bloom(&panel, &VisualiserControls::bloomRequested)
    {
    }

    // Zero here shows that no group signal at all was sent, which is stronger than checking one
    // group with countFor().
    qsizetype total() const
    {
        return strands.count() + ridge.count() + lines.count() + mirror.count() + ring.count() + bloom.count();
    }

    qsizetype countFor(const QString& group) const { return spyFor(group).count(); }

    // Groups with the last emitted group of each signal put in.
    Groups applied(Groups groups) const
    {
        // Groups whose signal has not fired keep the value passed in. Starting from the loaded
        // groups, the result is what an owner of the settings would hold after taking over each
        // request.
        takeLast(strands, groups.strands);
        takeLast(ridge, groups.ridge);
        takeLast(lines, groups.lines);
        takeLast(mirror, groups.mirror);
        takeLast(ring, groups.ring);
        takeLast(bloom, groups.bloom);
        return groups;
    }

    void clear()
    {
        for (QSignalSpy* spy : {&strands, &ridge, &lines, &mirror, &ring, &bloom})
            spy->clear();
    }

private:
    template <typename Group>
    static void takeLast(const QSignalSpy& spy, Group& into)
    {
        // Each signal carries its whole group as the first argument, so the last emission replaces
        // the earlier ones: after Count goes to 5 and then 7, the group read here has 7.
        if (!spy.isEmpty())
            into = spy.last().at(0).value<Group>();
    }

    // Takes the on-screen title, so Terrain leads to the ridge signal. Glow has no test of its own
    // and is the fall-through at the end.
    const QSignalSpy& spyFor(const QString& group) const
    {
        if (group == QLatin1String("Strands"))
            return strands;
        if (group == QLatin1String("Terrain"))
            return ridge;
        if (group == QLatin1String("Lines"))
            return lines;
        if (group == QLatin1String("Mirror"))
            return mirror;
        if (group == QLatin1String("Ring"))
            return ring;
        return bloom;
    }

    QSignalSpy strands;
    QSignalSpy ridge;
    QSignalSpy lines;
    QSignalSpy mirror;
    QSignalSpy ring;
    QSignalSpy bloom;
};

// Pushes every group into a panel through its setters.
inline void load(VisualiserControls& panel, const Groups& groups)
{
    panel.setStrands(groups.strands);
    panel.setRidge(groups.ridge);
    panel.setLines(groups.lines);
    panel.setMirror(groups.mirror);
    panel.setRing(groups.ring);
    panel.setBloom(groups.bloom);
}

// Where a slider row must stand for a value, and what its label must read.
inline int expectedPosition(const RowCase& row, double value)
{
    // Scales the row's range linearly onto slider positions 0 to 1000. Tilt runs from 0 to 80, so
    // a value of 20 stands at 250.
    const double position = (value - row.min) / (row.max - row.min) * 1000.0;
    // Values outside the range rest at the nearer end: a tilt of 100 computes to 1250 and stays at
    // 1000.
    return position <= 0.0 ? 0 : int(std::lround(std::min(position, 1000.0)));
}

// Every row shows its field of the groups.
inline void expectShows(const QWidget& panel, const Groups& groups, const char* context = "")
{
    for (const RowCase& row : allRows()) {
        const double value = row.get(groups);
        switch (row.kind) {
        case RowKind::Integer: {
            const QSpinBox* box = rowSpinBox(panel, row);
            ASSERT_NE(box, nullptr) << describe(row).toStdString();
            // A spin box cannot hold a number beyond its limits, so a strand count of 5000 is
            // expected to show as 2048.
            EXPECT_EQ(box->value(), std::clamp(int(value), int(row.min), int(row.max)))
                << context << " " << describe(row).toStdString();
            break;
        }
        case RowKind::Check:
            ASSERT_NE(rowCheckBox(panel, row), nullptr);
            EXPECT_EQ(rowCheckBox(panel, row)->isChecked(), value != 0.0) << context;
            break;
        case RowKind::Slider:
            ASSERT_NE(rowSlider(panel, row), nullptr) << describe(row).toStdString();
            EXPECT_EQ(rowSlider(panel, row)->value(), expectedPosition(row, value))
                << context << " " << describe(row).toStdString();
            // The label is compared with the unclamped value, unlike the slider: a tilt of 100
            // puts the slider at its end while the label reads 100.00.
            EXPECT_EQ(rowValueLabel(panel, row)->text(), QString::number(value, 'f', 2))
                << context << " " << describe(row).toStdString();
            break;
        }
    }
}

} // namespace quilvaron::test
