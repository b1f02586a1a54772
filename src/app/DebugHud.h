#pragma once

#include "FrameState.h"

#include <QWidget>

class QImage;

namespace quilvaron {

class AudioSource;
class FigureLines;
class MagnifiedPreview;
class VisualiserControls;

// The diagnostics window of the development modes: the first surface's newest
// drawing magnified, the band levels as a line of characters, and the figures
// of the newest analysed frame and of the capture source, and below them a
// tuning panel with a "Magnify" row. It shows what it is handed and changes
// nothing in the application; the controller wires the panel.
class DebugHud : public QWidget {
public:
    // The capture source whose counters are shown; null leaves the capture
    // lines out.
    explicit DebugHud(const AudioSource* source = nullptr, QWidget* parent = nullptr);
    ~DebugHud() override;

    void setFrame(const FrameState& frame);
    void setPreview(const QImage& image);
    void refresh();

    // Widgets, exposed read-only for inspection.
    const FigureLines* statsLabel() const { return stats; }
    const FigureLines* bandsLabel() const { return bands; }
    const MagnifiedPreview* previewArea() const { return preview; }
    // The last frame handed in.
    const FrameState& shownFrame() const { return frame; }
    // The embedded tuning panel, built with the magnify row only.
    VisualiserControls* controls() const { return panel; }

    // The band line and the stats text for a frame, as refresh() shows them.
    static QString bandLine(const FrameState& frame);
    static QString statsText(const FrameState& frame, const AudioSource* source);
    static int magnification(int imageWidth);

private:
    const AudioSource* source = nullptr;
    FigureLines* stats = nullptr;
    FigureLines* bands = nullptr;
    MagnifiedPreview* preview = nullptr;
    VisualiserControls* panel = nullptr;
    FrameState frame;
};

} // namespace quilvaron
