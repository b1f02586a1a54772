#pragma once

#include "RenderStyle.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QComboBox;
class QFormLayout;
class QGroupBox;
class QSpinBox;

namespace quilvaron {

// The tuning panel: a look picker, an optional magnification box, one group of
// controls per look that has parameters, a "Glow" group and an optional reset
// button. It edits its own copy of each parameter group and reports every
// user edit as a request carrying the whole group; it saves and draws nothing.
// The setters show values pushed in from outside and never emit a request.
class VisualiserControls : public QWidget {
    Q_OBJECT

public:
    struct Options {
        bool showMagnify = false;
        bool showReset = false;
    };

    explicit VisualiserControls(Options options, QWidget* parent = nullptr);
    ~VisualiserControls() override;

    // An empty id counts as "bars"; an id no entry has selects the first entry.
    void setVisualiser(const QString& id);
    // Rounded and held to 1..16; does nothing without the magnify box.
    void setPreviewScale(double scale);
    // Each copies its group, then re-reads every row of every group.
    void setStrands(const RenderStyle::Strands& strands);
    void setRidge(const RenderStyle::Ridge& ridge);
    void setLines(const RenderStyle::Lines& lines);
    void setMirror(const RenderStyle::Mirror& mirror);
    void setRing(const RenderStyle::Ring& ring);
    void setBloom(const RenderStyle::Bloom& bloom);

    // Shows the group of the picked look and hides the other look groups; the
    // "Glow" group stays visible.
    void showRelevantControls();

signals:
    void visualiserRequested(QString id);
    void previewScaleRequested(double scale);
    void strandsRequested(quilvaron::RenderStyle::Strands strands);
    void ridgeRequested(quilvaron::RenderStyle::Ridge ridge);
    void linesRequested(quilvaron::RenderStyle::Lines lines);
    void mirrorRequested(quilvaron::RenderStyle::Mirror mirror);
    void ringRequested(quilvaron::RenderStyle::Ring ring);
    void bloomRequested(quilvaron::RenderStyle::Bloom bloom);
    void resetRequested();

private:
    using ChangeAction = std::function<void()>;

    QGroupBox* addGroup(const QString& title, QFormLayout*& form);
    void addIntRow(QFormLayout* form, const QString& label, int min, int max, std::int32_t& field,
                   const ChangeAction& changed);
    void addDoubleRow(QFormLayout* form, const QString& label, double min, double max, double& field,
                      const ChangeAction& changed);
    void addEnabledRow(QFormLayout* form, bool& field, const ChangeAction& changed);
    void buildStrandsGroup();
    void buildRidgeGroup();
    void buildLinesGroup();
    void buildMirrorGroup();
    void buildRingGroup();
    void buildGlowGroup();
    void refreshAll();
    void onPickerChanged();

    Options options;
    bool syncing = false;
    std::vector<std::function<void()>> refreshers;
    QComboBox* picker = nullptr;
    QSpinBox* magnify = nullptr;
    QGroupBox* strandsBox = nullptr;
    QGroupBox* ridgeBox = nullptr;
    QGroupBox* linesBox = nullptr;
    QGroupBox* mirrorBox = nullptr;
    QGroupBox* ringBox = nullptr;
    RenderStyle::Strands strands;
    RenderStyle::Ridge ridge;
    RenderStyle::Lines lines;
    RenderStyle::Mirror mirror;
    RenderStyle::Ring ring;
    RenderStyle::Bloom bloom;
};

} // namespace quilvaron
