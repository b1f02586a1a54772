#pragma once

#include "FrameState.h"

#include <QPixmap>
#include <QWidget>

class QImage;
class QLabel;

namespace quilvaron {

class AudioSource;
class VisualiserControls;

// The diagnostics window of the development modes: the first surface's newest
// drawing magnified, the band levels as a line of characters, and the figures
// of the newest analysed frame and of the capture source, and below them a
// tuning panel with a "Magnify" row. It shows what it is handed and changes
// nothing in the application; the controller wires the panel.
class DebugHud : public QWidget {
public:
    explicit DebugHud(QWidget* parent = nullptr);
    ~DebugHud() override;

    void setFrame(const FrameState& frame);
    void setPreview(const QImage& image);
    void refresh();

    // Set by the controller right after construction; null leaves the capture
    // lines out.
    AudioSource* source = nullptr;

    // Widgets, exposed read-only for inspection.
    const QLabel* statsLabel() const { return stats; }
    const QLabel* bandsLabel() const { return bands; }
    const QLabel* previewLabel() const { return preview; }
    // The embedded tuning panel, built with the magnify row only.
    VisualiserControls* controls() const { return panel; }

    // The band line and the stats text for a frame, as refresh() shows them.
    static QString bandLine(const FrameState& frame);
    static QString statsText(const FrameState& frame, const AudioSource* source);
    static int magnification(int imageWidth);

private:
    QLabel* stats = nullptr;
    QLabel* bands = nullptr;
    QLabel* preview = nullptr;
    VisualiserControls* panel = nullptr;
    QPixmap magnified;

public:
    FrameState frame;
};

} // namespace quilvaron
