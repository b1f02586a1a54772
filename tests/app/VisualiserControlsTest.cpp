// The tuning panel on its own, worked through its widgets.
#include "PanelDriver.h"
#include "VisualiserControls.h"

#include <QApplication>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace quilvaron;
using namespace quilvaron::test;

namespace {

// The titles of the groups that belong to one look each. Glow is left out because it stays on show
// whatever look is picked, so the visibility tests check it separately.
const QStringList lookGroups{"Strands", "Terrain", "Lines", "Mirror", "Ring"};

// Turns a group title into the picker text that puts the group on screen. Glow has no look of its
// own, so Bars stands in for it: Glow is visible there and no look group is. The other titles
// double as picker texts.
QString lookTextForGroup(const QString& group)
{
    return group == QLatin1String("Glow") ? QStringLiteral("Bars") : group;
}

class Panel : public ::testing::Test {
protected:
    // Starts each test with both optional controls. The first flag is the magnify box, the second
    // the reset button.
    void SetUp() override { open({true, true}); }

    // Replaces the panel and then its spies, in that order, because spies made for the old panel
    // would hear nothing from the new one. A failed ASSERT leaves only this function; called from
    // SetUp, it also keeps the test body from running.
    void open(VisualiserControls::Options options)
    {
        panel = std::make_unique<VisualiserControls>(options);
        panel->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        spies = std::make_unique<GroupSpies>(*panel);
    }

    // The groups a panel holds after the setters have pushed these in.
    Groups loadedWith(Groups groups)
    {
        load(*panel, groups);
        return groups;
    }

    // Declared before the spies, so that it is destroyed after them and they never outlive the
    // panel they listen to.
    std::unique_ptr<VisualiserControls> panel;
    std::unique_ptr<GroupSpies> spies;
};

} // namespace

TEST_F(Panel, EveryGroupHoldsExactlyTheRowsOfTheTable)
{
    QStringList titles;
    for (QGroupBox* box : panel->findChildren<QGroupBox*>())
        titles << box->title();
    EXPECT_EQ(titles, (QStringList{"Strands", "Terrain", "Lines", "Mirror", "Ring", "Glow"}));

    // The loop over the table only proves that the listed rows exist. The total also catches a row
    // that the panel has and the table lacks.
    int rows = 0;
    for (QGroupBox* box : panel->findChildren<QGroupBox*>())
        rows += qobject_cast<QFormLayout*>(box->layout())->rowCount();
    EXPECT_EQ(rows, 49);

    for (const RowCase& row : allRows()) {
        SCOPED_TRACE(describe(row).toStdString());
        switch (row.kind) {
        case RowKind::Integer: {
            QSpinBox* box = rowSpinBox(*panel, row);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->minimum(), int(row.min));
            EXPECT_EQ(box->maximum(), int(row.max));
            // With keyboard tracking off, a box reports a typed number once, when editing ends,
            // and not after each digit.
            EXPECT_FALSE(box->keyboardTracking());
            EXPECT_EQ(box->value(), int(row.min)) << "a panel nobody has loaded shows the minimum";
            break;
        }
        case RowKind::Slider: {
            QSlider* slider = rowSlider(*panel, row);
            ASSERT_NE(slider, nullptr);
            EXPECT_EQ(slider->orientation(), Qt::Horizontal);
            // Sliders run over the same 1000 steps whatever the row's range. A position p stands
            // for min + p / 1000 * (max - min).
            EXPECT_EQ(slider->minimum(), 0);
            EXPECT_EQ(slider->maximum(), 1000);
            EXPECT_GE(slider->minimumWidth(), 220);
            EXPECT_EQ(slider->value(), 0);
            ASSERT_NE(rowValueLabel(*panel, row), nullptr);
            EXPECT_GE(rowValueLabel(*panel, row)->minimumWidth(), 52);
            // The value label stays blank until a setter has delivered a group, although the
            // slider already sits at 0.
            EXPECT_TRUE(rowValueLabel(*panel, row)->text().isEmpty());
            break;
        }
        case RowKind::Check:
            ASSERT_NE(rowCheckBox(*panel, row), nullptr);
            EXPECT_EQ(rowCheckBox(*panel, row)->text(), "Enabled");
            break;
        }
    }

    QComboBox* picker = lookPicker(*panel);
    ASSERT_NE(picker, nullptr);
    QStringList looks;
    // Joins the shown text with the id stored behind it, so one comparison pins the texts, the ids
    // and their order. Terrain is the entry whose id, ridge, differs from its text by more than
    // case.
    for (int i = 0; i < picker->count(); ++i)
        looks << picker->itemText(i) + QLatin1Char('=') + picker->itemData(i).toString();
    EXPECT_EQ(looks, (QStringList{"Bars=bars", "Mirror=mirror", "Lines=lines", "Ring=ring", "Strands=strands",
                                  "Terrain=ridge"}));
    ASSERT_NE(magnifyBox(*panel), nullptr);
    EXPECT_EQ(magnifyBox(*panel)->minimum(), 1);
    EXPECT_EQ(magnifyBox(*panel)->maximum(), 16);
    EXPECT_EQ(magnifyBox(*panel)->suffix(), "x");
    EXPECT_NE(resetButton(*panel), nullptr);
    EXPECT_EQ(spies->total(), 0) << "building the panel emits nothing";
}

// A control wired to the wrong field, or a group change that loses or alters
// another field, shows up here.
TEST_F(Panel, MovingOneControlChangesExactlyItsFieldAndNothingElse)
{
    for (const RowCase& row : allRows()) {
        SCOPED_TRACE(describe(row).toStdString());
        // Goes back to the default groups for each row, so that an edit never builds on the one
        // before it.
        const Groups before = loadedWith(Groups{});
        // Brings the row's group on screen before its control is driven. Clearing the spies
        // afterwards leaves only the edit itself to be counted.
        pickLook(*panel, lookTextForGroup(row.group));
        spies->clear();

        double expected = 0.0;
        switch (row.kind) {
        case RowKind::Integer: {
            QSpinBox* box = rowSpinBox(*panel, row);
            // A box at its maximum ignores the Up key and would emit nothing, so it steps down
            // instead. A box at 16 of 1..16 is expected to send 15, one at 5 to send 6.
            const bool atTop = box->value() == box->maximum();
            QTest::keyClick(box, atTop ? Qt::Key_Down : Qt::Key_Up);
            expected = row.get(before) + (atTop ? -1 : 1);
            break;
        }
        case RowKind::Slider: {
            QSlider* slider = rowSlider(*panel, row);
            // Jumps to whichever end the slider is not at already, since a key that moves nothing
            // emits nothing. At the ends the expected value is exactly the row's min or max, with
            // no step arithmetic involved.
            const bool atEnd = slider->value() == slider->maximum();
            QTest::keyClick(slider, atEnd ? Qt::Key_Home : Qt::Key_End);
            expected = atEnd ? row.min : row.max;
            break;
        }
        case RowKind::Check:
            clickCheckBox(rowCheckBox(*panel, row));
            expected = row.get(before) != 0.0 ? 0.0 : 1.0;
            break;
        }

        ASSERT_EQ(spies->total(), 1) << "one edit, one request";
        ASSERT_EQ(spies->countFor(row.group), 1) << "the request of the row's own group";
        const Groups after = spies->applied(before);
        EXPECT_NEAR(row.get(after), expected, 1e-12);
        // Takes the value that was sent, not the expected one, so that a rounding difference the
        // check above tolerates cannot fail this exact comparison. What remains to differ is the
        // other fields.
        Groups onlyThatField = before;
        row.set(onlyThatField, row.get(after));
        EXPECT_TRUE(after == onlyThatField) << "no other field of any group changed";
    }
}

TEST_F(Panel, EverySetterValueReadsBackFromItsOwnControl)
{
    // A distinct value per row, on the slider's grid, so that two refreshers
    // swapped between rows cannot go unnoticed.
    Groups groups;
    int i = 0;
    for (const RowCase& row : allRows()) {
        ++i;
        // The remainder keeps the value between min and max, both included. For the third row and
        // a range of 1..16 it is 1 + 21 % 16 = 6.
        if (row.kind == RowKind::Integer)
            row.set(groups, row.min + (i * 7) % int(row.max - row.min + 1));
        else if (row.kind == RowKind::Slider)
            row.set(groups, row.min + (100 + 17 * i) / 1000.0 * (row.max - row.min));
        else
            row.set(groups, 1.0);
    }
    load(*panel, groups);
    expectShows(*panel, groups);
    EXPECT_EQ(spies->total(), 0) << "the setters never emit";

    // Counts through the rows of other kinds as well, because i has to match the number each row
    // had when its value was set.
    i = 0;
    for (const RowCase& row : allRows()) {
        ++i;
        // Turning the field back into a position has to land on the very same step, whatever
        // floating-point error the trip through the field's value added.
        if (row.kind == RowKind::Slider)
            EXPECT_EQ(rowSlider(*panel, row)->value(), 100 + 17 * i) << describe(row).toStdString();
    }
}

TEST_F(Panel, TiltAtPositionFiveHundredIsFortyDegrees)
{
    loadedWith(Groups{});
    pickLook(*panel, "Strands");
    const RowCase& tilt = findRow("Strands", "Tilt");
    // Position 500 is halfway along the slider, so it stands for the middle of the row's range,
    // which is 40 degrees.
    slideTo(rowSlider(*panel, tilt), 500);

    // Asks for at least one request and leaves the number open: how many steps slideTo reports on
    // its way does not matter here.
    ASSERT_GT(spies->countFor("Strands"), 0);
    const RenderStyle::Strands sent = spies->applied(Groups{}).strands;
    EXPECT_DOUBLE_EQ(sent.tiltDegrees, 40.0);
    EXPECT_EQ(rowValueLabel(*panel, tilt)->text(), "40.00");
    // The panel was loaded with default groups, so a default Strands with just the tilt changed is
    // what has to arrive.
    RenderStyle::Strands expected;
    expected.tiltDegrees = 40.0;
    EXPECT_EQ(sent, expected) << "the whole group travels with the new tilt";
}

TEST_F(Panel, DraggingASliderReportsEveryPositionItPasses)
{
    loadedWith(Groups{});
    pickLook(*panel, "Ring");
    const RowCase& reach = findRow("Ring", "Reach");
    QSlider* slider = rowSlider(*panel, reach);

    // The style needs the slider's range and position to tell where the handle is drawn. The press
    // must hit the handle, since a press on the groove may page or jump instead of starting a
    // drag.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = option.sliderValue = slider->value();
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QSignalSpy ring(panel.get(), &VisualiserControls::ringRequested);

    QTest::mousePress(slider, Qt::LeftButton, {}, handle.center());
    // Moves in steps of 15 pixels and on past the right edge. The slider stops at its maximum
    // there, so the drag ends on 1000 whatever the handle's width.
    for (int x = handle.center().x(); x <= slider->width() + 20; x += 15)
        QTest::mouseMove(slider, QPoint(x, handle.center().y()));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 20, handle.center().y()));

    ASSERT_GT(ring.count(), 2) << "dragging reports as it goes";
    EXPECT_EQ(slider->value(), 1000);
    // Starts below the first reach that can arrive. The comparison is strict, so a move that
    // reported the same position twice would fail as well.
    double last = -1.0;
    for (const QList<QVariant>& call : ring) {
        const double value = call.at(0).value<RenderStyle::Ring>().reach;
        EXPECT_GT(value, last) << "the reach grows with every step to the right";
        last = value;
    }
    EXPECT_DOUBLE_EQ(last, 0.8);
    EXPECT_EQ(rowValueLabel(*panel, reach)->text(), "0.80");
}

TEST_F(Panel, AValueBelowTheRangeParksTheSliderButKeepsTheField)
{
    Groups groups;
    // The row called Bounce edits damping, and 0.5 lies below its range. The slider can only show
    // its lowest position, while the label shows the true value.
    groups.ring.damping = 0.5;
    load(*panel, groups);
    const RowCase& bounce = findRow("Ring", "Bounce");
    EXPECT_EQ(rowSlider(*panel, bounce)->value(), 0);
    EXPECT_EQ(rowValueLabel(*panel, bounce)->text(), "0.50");
    EXPECT_EQ(spies->total(), 0);

    // The field still holds 0.5: another row's edit sends it on untouched.
    pickLook(*panel, "Ring");
    // An edit sends the whole ring group. If the panel collected it from its controls, damping
    // would come back as the row's minimum instead of 0.5.
    QTest::keyClick(rowSlider(*panel, findRow("Ring", "Reach")), Qt::Key_Right);
    ASSERT_EQ(spies->countFor("Ring"), 1);
    EXPECT_DOUBLE_EQ(spies->applied(Groups{}).ring.damping, 0.5);
}

TEST_F(Panel, OddStoredValuesDoNotUpsetTheControls)
{
    Groups groups;
    // NaN fails every comparison, so it can slip through a plain clamp, and neither it nor 1e300
    // can be converted to an int. Both have to be dealt with before a slider position is made of
    // them.
    groups.ring.reach = std::numeric_limits<double>::quiet_NaN();
    groups.ring.baseRadius = 1e300;
    groups.strands.count = 5000; // above the row's 2048
    load(*panel, groups);
    EXPECT_EQ(rowSlider(*panel, findRow("Ring", "Reach"))->value(), 0);
    EXPECT_EQ(rowSlider(*panel, findRow("Ring", "Base radius"))->value(), 1000);
    EXPECT_EQ(rowSpinBox(*panel, findRow("Strands", "Count"))->value(), 2048);
    EXPECT_EQ(spies->total(), 0);

    // Edits Fill and leaves Count alone. The request must carry the stored 5000, not the 2048 that
    // the box displays.
    pickLook(*panel, "Strands");
    QTest::keyClick(rowSlider(*panel, findRow("Strands", "Fill")), Qt::Key_Right);
    ASSERT_EQ(spies->countFor("Strands"), 1);
    EXPECT_EQ(spies->applied(Groups{}).strands.count, 5000) << "the field keeps what it holds";
}

TEST_F(Panel, EverySetterRefreshesHiddenGroupsToo)
{
    // The bars look hides the groups set below. Their controls must follow the setters all the
    // same, or picking such a look later would show stale values.
    panel->setVisualiser("bars");
    Groups groups;
    groups.lines.count = 99;
    groups.lines.gamma = 2.25;
    groups.mirror.widthPt = 3.0;
    load(*panel, groups);
    EXPECT_TRUE(groupBox(*panel, "Lines")->isHidden());
    expectShows(*panel, groups);
}

TEST_F(Panel, FieldsWithoutARowTravelUnchanged)
{
    Groups groups;
    groups.strands.points = 777;
    groups.ridge.spread = 0.5;
    groups.ridge.antialias = false;
    load(*panel, groups);

    pickLook(*panel, "Strands");
    QTest::keyClick(rowSlider(*panel, findRow("Strands", "Fill")), Qt::Key_Right);
    pickLook(*panel, "Terrain");
    QTest::keyClick(rowSpinBox(*panel, findRow("Terrain", "Rows")), Qt::Key_Up);

    // Lays the requests over default groups, not over the loaded ones, so the loaded values have
    // to come out of the requests themselves.
    const Groups sent = spies->applied(Groups{});
    EXPECT_EQ(sent.strands.points, 777);
    EXPECT_DOUBLE_EQ(sent.ridge.spread, 0.5);
    EXPECT_FALSE(sent.ridge.antialias);
}

TEST_F(Panel, SetVisualiserSelectsWithoutEmitting)
{
    QSignalSpy requests(panel.get(), &VisualiserControls::visualiserRequested);
    struct Case {
        const char* id;
        const char* shown;
        const char* visibleGroup;
    };
    // An empty id, an unknown one and one in the wrong case all fall back to Bars with no look
    // group shown. Each of them follows a valid look, so the fallback has to undo a real
    // selection.
    const Case cases[] = {
        {"ring", "Ring", "Ring"},       {"", "Bars", nullptr},         {"ridge", "Terrain", "Terrain"},
        {"warp", "Bars", nullptr},      {"strands", "Strands", "Strands"}, {"Ring", "Bars", nullptr},
        {"mirror", "Mirror", "Mirror"}, {"lines", "Lines", "Lines"},
    };
    for (const Case& c : cases) {
        panel->setVisualiser(QString::fromUtf8(c.id));
        EXPECT_EQ(lookPicker(*panel)->currentText(), c.shown) << c.id;
        for (const QString& group : lookGroups)
            EXPECT_EQ(!groupBox(*panel, group)->isHidden(), c.visibleGroup && group == c.visibleGroup)
                << c.id << " " << group.toStdString();
        EXPECT_FALSE(groupBox(*panel, "Glow")->isHidden());
    }
    EXPECT_EQ(requests.count(), 0);
}

TEST_F(Panel, PickingTerrainShowsItsGroupAndAsksForTheRidgeLook)
{
    QSignalSpy requests(panel.get(), &VisualiserControls::visualiserRequested);
    pickLook(*panel, "Terrain");
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).toString(), "ridge");
    for (const QString& group : lookGroups)
        EXPECT_EQ(groupBox(*panel, group)->isVisible(), group == QLatin1String("Terrain")) << group.toStdString();
    EXPECT_TRUE(groupBox(*panel, "Glow")->isVisible());
}

TEST_F(Panel, SwitchingLooksNeverGrowsTheWindowByTwoGroups)
{
    QString previous = "Bars";
    for (const QString look : {"Ring", "Strands", "Lines", "Ring", "Terrain", "Mirror", "Strands"}) {
        // The window may keep its height or grow to what the new group needs, but no further.
        // Showing the new group before hiding the old one would make room for both for a moment,
        // and the window could stay that tall.
        const int before = panel->height();
        pickLook(*panel, look);
        EXPECT_LE(panel->height(), std::max(before, panel->minimumSizeHint().height()))
            << previous.toStdString() << " to " << look.toStdString();
        previous = look;
    }
}

TEST_F(Panel, SetPreviewScaleRoundsIntoTheBoxWithoutEmitting)
{
    QSignalSpy requests(panel.get(), &VisualiserControls::previewScaleRequested);
    // Halves round up, so 2.5 shows 3, and results are held within 1..16. NaN comes right after 7,
    // so its 1 cannot be a leftover from the case before.
    const struct {
        double scale;
        int shown;
    } cases[] = {{0.4, 1}, {2.5, 3}, {40.0, 16}, {-3.0, 1}, {7.0, 7}, {std::nan(""), 1}, {1.6, 2}};
    for (const auto& c : cases) {
        panel->setPreviewScale(c.scale);
        EXPECT_EQ(magnifyBox(*panel)->value(), c.shown) << c.scale;
    }
    EXPECT_EQ(requests.count(), 0);

    // An edit by the user does emit, unlike the setter. Only the last request is checked, as
    // typing may cause more than one.
    typeInto(magnifyBox(*panel), "5");
    ASSERT_GE(requests.count(), 1);
    EXPECT_DOUBLE_EQ(requests.last().at(0).toDouble(), 5.0);
    EXPECT_EQ(magnifyBox(*panel)->value(), 5);
}

TEST_F(Panel, TypedDigitsCountOnlyWhenEditingEnds)
{
    loadedWith(Groups{});
    pickLook(*panel, "Ring");
    QSpinBox* segments = rowSpinBox(*panel, findRow("Ring", "Segments"));
    segments->setFocus();
    // Selects the old number so that the digits replace it. Otherwise they would be added to it.
    QTest::keyClick(segments, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(segments, "360");
    EXPECT_EQ(spies->total(), 0) << "nothing while typing";
    QTest::keyClick(segments, Qt::Key_Return);
    ASSERT_EQ(spies->total(), 1);
    EXPECT_EQ(spies->applied(Groups{}).ring.segments, 360);

    // A step is a finished edit, so it is reported at once, even with keyboard tracking off.
    QTest::keyClick(segments, Qt::Key_Up);
    EXPECT_EQ(spies->total(), 2) << "the arrows step at once";
    EXPECT_EQ(spies->applied(Groups{}).ring.segments, 361);
}

TEST_F(Panel, TogglingEnabledSendsTheGlowWithItsSlidersUnchanged)
{
    Groups groups;
    groups.bloom.intensity = 3.3;
    load(*panel, groups);
    clickCheckBox(rowCheckBox(*panel, findRow("Glow", "")));
    ASSERT_EQ(spies->countFor("Glow"), 1);
    // The click is expected to turn the glow on, which relies on a default Bloom being disabled.
    RenderStyle::Bloom expected = groups.bloom;
    expected.enabled = true;
    EXPECT_EQ(spies->applied(Groups{}).bloom, expected);
}

TEST_F(Panel, TheResetButtonAsksForAResetEvenWhileNothingChanged)
{
    QSignalSpy resets(panel.get(), &VisualiserControls::resetRequested);
    QTest::mouseClick(resetButton(*panel), Qt::LeftButton);
    EXPECT_EQ(resets.count(), 1);
    // The panel only passes the wish on. It does not put its groups back by itself, so no group
    // request follows.
    EXPECT_EQ(spies->total(), 0);
}

TEST_F(Panel, WithoutOptionsThereIsNoMagnifyRowAndNoResetButton)
{
    // Replaces the panel from SetUp by one with neither option. Setting the preview scale must
    // then do nothing, as there is no box to show it.
    open({});
    EXPECT_EQ(magnifyBox(*panel), nullptr);
    EXPECT_EQ(resetButton(*panel), nullptr);
    QSignalSpy requests(panel.get(), &VisualiserControls::previewScaleRequested);
    panel->setPreviewScale(4.0);
    EXPECT_EQ(requests.count(), 0);
    EXPECT_EQ(qobject_cast<QFormLayout*>(topForm(*panel))->rowCount(), 1) << "only the look picker";
}

TEST_F(Panel, EachOptionAddsOnlyItsOwnControl)
{
    open({true, false});
    EXPECT_NE(magnifyBox(*panel), nullptr);
    EXPECT_EQ(resetButton(*panel), nullptr);
    open({false, true});
    EXPECT_EQ(magnifyBox(*panel), nullptr);
    EXPECT_NE(resetButton(*panel), nullptr);
}
