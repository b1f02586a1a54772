/*
 * Puts a panel of widgets over the object's own copies of the parameter groups. The build
 * functions give each row a range and a field; the add functions make the widget, let a user edit
 * write the field and emit the whole group, and store a refresher that copies the field back into
 * the widget. A setter overwrites a group and runs the refreshers with syncing set, which keeps
 * the widget signals this causes from being reported as edits. Construction runs no refresher, so
 * rows show their fields only after the first such setter call.
 */
#include "VisualiserControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace quilvaron {
namespace {

// Every slider row spans its range in this many steps.
constexpr int sliderSteps = 1000;

// The text is what the picker shows; the id travels as item data and is what gets compared and
// emitted.
struct LookEntry {
    const char* text;
    const char* id;
};

// The order matters: the first entry is selected initially and is the fallback for unknown ids.
// "bars" has no parameter group, so picking it hides all five look groups.
constexpr LookEntry lookEntries[] = {
    {"Bars", "bars"}, {"Mirror", "mirror"},   {"Lines", "lines"},
    {"Ring", "ring"}, {"Strands", "strands"}, {"Terrain", "ridge"},
};

double sliderToValue(int position, double min, double max)
{
    // Dividing by a double avoids integer division, which would give 0 for every position below
    // 1000. Position 250 on 0.5..4.0 gives 0.25 * 3.5 + 0.5 = 1.375.
    return position / double(sliderSteps) * (max - min) + min;
}

// A value outside the range (or not a number) parks the slider at an end.
int valueToSlider(double value, double min, double max)
{
    const double position = (value - min) / (max - min) * sliderSteps;
    // Written as a negated comparison because NaN fails every comparison and so lands here too,
    // before it can reach lround.
    if (!(position > 0.0))
        return 0;
    // The cap comes before the rounding, so that a huge value cannot overflow the integer result.
    return int(std::lround(std::min(position, double(sliderSteps))));
}

QString valueText(double value)
{
    // Two decimals are coarser than some sliders: on 0.01..0.4 one step is 0.00039, so about 25
    // neighbouring positions show the same text.
    return QString::number(value, 'f', 2);
}

QFormLayout* newForm()
{
    // Has no parent yet; the caller must hand it to a box or another layout, which then owns it.
    auto* form = new QFormLayout;
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return form;
}

// Sets a flag for the lifetime of the guard and restores what it held.
class FlagGuard {
public:
    // Remembering the old value, rather than clearing the flag at the end, lets guards nest: an
    // inner one restores true and the outer one stays in force.
    explicit FlagGuard(bool& flag)
        : flag(flag)
        , saved(flag)
    {
        flag = true;
    }
    ~FlagGuard() { flag = saved; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    // A reference, so the flag must outlive the guard.
    bool& flag;
    bool saved;
};

} // namespace

VisualiserControls::VisualiserControls(Options options, QWidget* parent)
    : QWidget(parent)
    , options(options)
{
    // Has to be installed before the build calls, because addGroup fetches it back through
    // layout() and casts it to QVBoxLayout.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    QFormLayout* top = newForm();
    top->setContentsMargins(0, 0, 0, 0);
    picker = new QComboBox(this);
    for (const LookEntry& entry : lookEntries)
        picker->addItem(QString::fromLatin1(entry.text), QString::fromLatin1(entry.id));
    top->addRow(QStringLiteral("Look"), picker);
    if (options.showMagnify) {
        magnify = new QSpinBox(this);
        magnify->setRange(1, 16);
        magnify->setSuffix(QStringLiteral("x"));
        top->addRow(QStringLiteral("Magnify"), magnify);
    }
    // Connected only now, so that filling the widgets emits nothing.
    connect(picker, &QComboBox::currentIndexChanged, this, &VisualiserControls::onPickerChanged);
    if (magnify) {
        // setPreviewScale changes the box too, and valueChanged does not tell that from a user's
        // step, hence the check of syncing.
        connect(magnify, &QSpinBox::valueChanged, this, [this](int value) {
            if (!syncing)
                emit previewScaleRequested(double(value));
        });
    }
    layout->addLayout(top);

    // The boxes appear from top to bottom in the order of these calls, and they must exist before
    // showRelevantControls reads their pointers.
    buildStrandsGroup();
    buildRidgeGroup();
    buildLinesGroup();
    buildMirrorGroup();
    buildRingGroup();
    buildGlowGroup();

    if (options.showReset) {
        auto* row = new QHBoxLayout;
        row->addStretch();
        auto* reset = new QPushButton(QStringLiteral("Reset to defaults"), this);
        connect(reset, &QPushButton::clicked, this, &VisualiserControls::resetRequested);
        row->addWidget(reset);
        layout->addLayout(row);
    }

    showRelevantControls();
}

VisualiserControls::~VisualiserControls()
{
    // The refreshers go before the widgets they point at.
    refreshers.clear();
}

QGroupBox* VisualiserControls::addGroup(const QString& title, QFormLayout*& form)
{
    // The box is returned so that the caller can keep it for hiding; the form comes back through
    // the reference parameter, ready for rows.
    auto* box = new QGroupBox(title, this);
    form = newForm();
    box->setLayout(form);
    static_cast<QVBoxLayout*>(layout())->addWidget(box);
    return box;
}

void VisualiserControls::addIntRow(QFormLayout* form, const QString& label, int min, int max,
                                   std::int32_t& field, const ChangeAction& changed)
{
    auto* spin = new QSpinBox(this);
    spin->setRange(min, max);
    // Typed digits count once editing ends; the arrows step at once.
    spin->setKeyboardTracking(false);
    // The field is captured by reference and must live as long as the row; the callers pass
    // members of this object. It is written before changed() runs, because changed() emits the
    // group as it stands at that moment.
    connect(spin, &QSpinBox::valueChanged, this, [this, &field, changed](int value) {
        if (syncing)
            return;
        field = value;
        changed();
    });
    // A field outside the range is shown at the nearest end, but keeps its own value: the
    // write-back is skipped while syncing. It goes out unclamped when another row of the group is
    // edited.
    refreshers.emplace_back([spin, &field] { spin->setValue(field); });
    form->addRow(label, spin);
}

void VisualiserControls::addDoubleRow(QFormLayout* form, const QString& label, double min, double max,
                                      double& field, const ChangeAction& changed)
{
    auto* row = new QWidget(this);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(0, sliderSteps);
    // A page step moves 50 of the 1000 positions, 5% of the range.
    slider->setPageStep(sliderSteps / 20);
    slider->setMinimumWidth(220);
    auto* value = new QLabel(row);
    value->setMinimumWidth(52);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    rowLayout->addWidget(slider, 1);
    rowLayout->addWidget(value, 0);

    // While syncing, the field must not be recomputed from the position, or showing a value would
    // alter it: 1.0 on 0.5..8.0 parks at position 67, which reads back as 1.0025. The label is
    // taken from the field in both cases.
    connect(slider, &QSlider::valueChanged, this, [this, &field, min, max, value, changed](int position) {
        if (!syncing)
            field = sliderToValue(position, min, max);
        value->setText(valueText(field));
        if (!syncing)
            changed();
    });
    refreshers.emplace_back([slider, value, &field, min, max] {
        slider->setValue(valueToSlider(field, min, max));
        // The slider emits nothing when its position stays the same, so the label is set here as
        // well. On 0.5..8.0, 1.0 and 1.006 both park at 67 but read 1.00 and 1.01.
        value->setText(valueText(field));
    });
    form->addRow(label, row);
}

void VisualiserControls::addEnabledRow(QFormLayout* form, bool& field, const ChangeAction& changed)
{
    auto* check = new QCheckBox(QStringLiteral("Enabled"), this);
    // toggled also fires when a refresher calls setChecked, unlike clicked, so the syncing check
    // is needed here too.
    connect(check, &QCheckBox::toggled, this, [this, &field, changed](bool on) {
        if (syncing)
            return;
        field = on;
        changed();
    });
    refreshers.emplace_back([check, &field] { check->setChecked(field); });
    form->addRow(QString(), check);
}

void VisualiserControls::buildStrandsGroup()
{
    QFormLayout* form = nullptr;
    strandsBox = addGroup(QStringLiteral("Strands"), form);
    // Captures this rather than a copy of the group, so each request carries the values of all the
    // rows at the time of the edit. The other build functions do the same.
    const ChangeAction changed = [this] { emit strandsRequested(strands); };
    addIntRow(form, QStringLiteral("Count"), 1, 2048, strands.count, changed);
    addDoubleRow(form, QStringLiteral("Radius"), 0.01, 0.4, strands.radius, changed);
    addDoubleRow(form, QStringLiteral("Thickness pt"), 0.1, 4.0, strands.thicknessPt, changed);
    addDoubleRow(form, QStringLiteral("Fill"), 0.4, 4.0, strands.fill, changed);
    addDoubleRow(form, QStringLiteral("Tilt"), 0.0, 80.0, strands.tiltDegrees, changed);
    addDoubleRow(form, QStringLiteral("Twists"), 0.0, 4.0, strands.twists, changed);
    addDoubleRow(form, QStringLiteral("Spin"), 0.0, 2.0, strands.spinRate, changed);
    addDoubleRow(form, QStringLiteral("Opacity"), 0.05, 1.0, strands.opacity, changed);
    addDoubleRow(form, QStringLiteral("Audio gain"), 0.5, 4.0, strands.audioGain, changed);
}

void VisualiserControls::buildRidgeGroup()
{
    QFormLayout* form = nullptr;
    ridgeBox = addGroup(QStringLiteral("Terrain"), form);
    const ChangeAction changed = [this] { emit ridgeRequested(ridge); };
    addIntRow(form, QStringLiteral("Rows"), 2, 96, ridge.rows, changed);
    addIntRow(form, QStringLiteral("Subdivision"), 1, 8, ridge.subdivision, changed);
    addIntRow(form, QStringLiteral("Column stride"), 0, 24, ridge.columnStride, changed);
    addDoubleRow(form, QStringLiteral("Depth"), 0.2, 4.0, ridge.depth, changed);
    addDoubleRow(form, QStringLiteral("Amplitude"), 0.1, 1.0, ridge.amplitude, changed);
    addDoubleRow(form, QStringLiteral("Line width pt"), 0.2, 3.0, ridge.lineWidthPt, changed);
}

void VisualiserControls::buildLinesGroup()
{
    QFormLayout* form = nullptr;
    linesBox = addGroup(QStringLiteral("Lines"), form);
    const ChangeAction changed = [this] { emit linesRequested(lines); };
    addIntRow(form, QStringLiteral("Count"), 4, 512, lines.count, changed);
    addDoubleRow(form, QStringLiteral("Width pt"), 0.2, 4.0, lines.widthPt, changed);
    addDoubleRow(form, QStringLiteral("Inset"), 0.0, 0.4, lines.verticalInset, changed);
    addDoubleRow(form, QStringLiteral("Height response"), 0.0, 1.0, lines.heightResponse, changed);
    addDoubleRow(form, QStringLiteral("Floor"), 0.0, 0.5, lines.floorLevel, changed);
    addDoubleRow(form, QStringLiteral("Gamma"), 0.5, 4.0, lines.gamma, changed);
    addDoubleRow(form, QStringLiteral("Attack"), 0.05, 1.0, lines.attack, changed);
    addDoubleRow(form, QStringLiteral("Release"), 0.02, 1.0, lines.release, changed);
}

void VisualiserControls::buildMirrorGroup()
{
    QFormLayout* form = nullptr;
    mirrorBox = addGroup(QStringLiteral("Mirror"), form);
    const ChangeAction changed = [this] { emit mirrorRequested(mirror); };
    addIntRow(form, QStringLiteral("Count"), 4, 512, mirror.count, changed);
    addDoubleRow(form, QStringLiteral("Width pt"), 0.3, 6.0, mirror.widthPt, changed);
    addDoubleRow(form, QStringLiteral("Inset"), 0.0, 0.4, mirror.verticalInset, changed);
    addDoubleRow(form, QStringLiteral("Stiffness"), 0.05, 0.8, mirror.stiffness, changed);
    addDoubleRow(form, QStringLiteral("Bounce"), 0.6, 0.98, mirror.damping, changed);
    addDoubleRow(form, QStringLiteral("Rest height pt"), 0.0, 3.0, mirror.minHalfPt, changed);
}

void VisualiserControls::buildRingGroup()
{
    QFormLayout* form = nullptr;
    ringBox = addGroup(QStringLiteral("Ring"), form);
    const ChangeAction changed = [this] { emit ringRequested(ring); };
    addIntRow(form, QStringLiteral("Segments"), 24, 720, ring.segments, changed);
    addDoubleRow(form, QStringLiteral("Base radius"), 0.1, 0.9, ring.baseRadius, changed);
    addDoubleRow(form, QStringLiteral("Reach"), 0.05, 0.8, ring.reach, changed);
    addDoubleRow(form, QStringLiteral("Line width pt"), 0.3, 4.0, ring.lineWidthPt, changed);
    addDoubleRow(form, QStringLiteral("Separation"), 0.0, 0.8, ring.separation, changed);
    addDoubleRow(form, QStringLiteral("Offset"), 0.0, 0.15, ring.constantOffset, changed);
    addDoubleRow(form, QStringLiteral("Fill"), 0.0, 1.0, ring.fillOpacity, changed);
    addDoubleRow(form, QStringLiteral("Margin"), 0.0, 0.4, ring.margin, changed);
    addDoubleRow(form, QStringLiteral("Layer opacity"), 0.1, 1.0, ring.layerOpacity, changed);
    // This row and the next have the ranges of the Mirror rows of the same names, but edit the
    // ring's own fields.
    addDoubleRow(form, QStringLiteral("Stiffness"), 0.05, 0.8, ring.stiffness, changed);
    addDoubleRow(form, QStringLiteral("Bounce"), 0.6, 0.98, ring.damping, changed);
}

void VisualiserControls::buildGlowGroup()
{
    QFormLayout* form = nullptr;
    // The returned box is dropped, which leaves showRelevantControls no pointer to hide it by. The
    // panel holds a single bloom for all looks and the request names none, so the receiver has to
    // know which look it belongs to.
    addGroup(QStringLiteral("Glow"), form);
    const ChangeAction changed = [this] { emit bloomRequested(bloom); };
    addEnabledRow(form, bloom.enabled, changed);
    addDoubleRow(form, QStringLiteral("Threshold"), 0.0, 0.8, bloom.threshold, changed);
    addDoubleRow(form, QStringLiteral("Knee"), 0.0, 0.8, bloom.knee, changed);
    addDoubleRow(form, QStringLiteral("Intensity"), 0.0, 4.0, bloom.intensity, changed);
    addDoubleRow(form, QStringLiteral("Radius"), 0.5, 8.0, bloom.radius, changed);
    addDoubleRow(form, QStringLiteral("Dispersion"), 0.0, 0.15, bloom.dispersion, changed);
    addDoubleRow(form, QStringLiteral("Rays"), 0.0, 0.4, bloom.radialBlur, changed);
    addDoubleRow(form, QStringLiteral("Ray length"), 0.0, 1.0, bloom.rayLength, changed);
    addDoubleRow(form, QStringLiteral("Ray decay"), 0.7, 0.99, bloom.rayDecay, changed);
}

void VisualiserControls::setVisualiser(const QString& id)
{
    {
        FlagGuard guard(syncing);
        // findData gives -1 for an unknown id, which the next line turns into index 0; "ridge"
        // gives 5.
        const int index = picker->findData(id.isEmpty() ? QStringLiteral("bars") : id);
        picker->setCurrentIndex(std::max(index, 0));
    }
    // Called explicitly because currentIndexChanged stays silent when the index is already the
    // wanted one.
    showRelevantControls();
}

void VisualiserControls::setPreviewScale(double scale)
{
    if (!magnify)
        return;
    // Infinity and NaN become 1. The first clamp keeps lround within range, and the second lifts a
    // rounded 0: 0.4 gives 1, 2.5 gives 3 and 40 gives 16.
    const long rounded = std::isfinite(scale) ? std::lround(std::clamp(scale, 0.0, 16.0)) : 1;
    FlagGuard guard(syncing);
    magnify->setValue(int(std::clamp(rounded, 1L, 16L)));
}

void VisualiserControls::setStrands(const RenderStyle::Strands& value)
{
    // Assigned in place, so the references held by the rows stay valid. The same holds for the
    // setters below.
    strands = value;
    refreshAll();
}

void VisualiserControls::setRidge(const RenderStyle::Ridge& value)
{
    ridge = value;
    refreshAll();
}

void VisualiserControls::setLines(const RenderStyle::Lines& value)
{
    lines = value;
    refreshAll();
}

void VisualiserControls::setMirror(const RenderStyle::Mirror& value)
{
    mirror = value;
    refreshAll();
}

void VisualiserControls::setRing(const RenderStyle::Ring& value)
{
    ring = value;
    refreshAll();
}

void VisualiserControls::setBloom(const RenderStyle::Bloom& value)
{
    bloom = value;
    refreshAll();
}

void VisualiserControls::refreshAll()
{
    // Must be set before the loop, since the widgets emit their change signals from inside the
    // refreshers' calls.
    FlagGuard guard(syncing);
    for (const auto& refresh : refreshers)
        refresh();
}

void VisualiserControls::showRelevantControls()
{
    // Without a picker the id is empty, matches no group, and all five are hidden.
    const QString id = picker ? picker->currentData().toString() : QString();
    const std::pair<QGroupBox*, const char*> groups[] = {
        {strandsBox, "strands"}, {ridgeBox, "ridge"}, {linesBox, "lines"}, {mirrorBox, "mirror"}, {ringBox, "ring"},
    };
    // Hide before showing: showing a group lays the window out at once, and
    // with two groups shown for a moment it would grow by both.
    for (const auto& [box, look] : groups) {
        if (id != QLatin1String(look))
            box->setVisible(false);
    }
    for (const auto& [box, look] : groups) {
        if (id == QLatin1String(look))
            box->setVisible(true);
    }
}

void VisualiserControls::onPickerChanged()
{
    // Runs while syncing as well, so a look selected from outside also switches the groups; only
    // the request is held back. It comes before the emit, so receivers find the panel already
    // switched.
    showRelevantControls();
    if (!syncing)
        emit visualiserRequested(picker->currentData().toString());
}

} // namespace quilvaron
