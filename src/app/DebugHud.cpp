#include "DebugHud.h"

#include "AudioSource.h"
#include "FigureLines.h"
#include "MagnifiedPreview.h"
#include "PermissionState.h"
#include "VisualiserControls.h"

#include <QFont>
#include <QImage>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace quilvaron {
namespace {

// Index 0 is a blank, index 9 the densest mark.
constexpr char bandRamp[] = " .:-=+*#%@";

// The analysis treats windows below this RMS level as silence.
constexpr int silenceThresholdDb = -68;

} // namespace

DebugHud::DebugHud(const AudioSource* source, QWidget* parent)
    : QWidget(parent)
    , source(source)
{
    setWindowTitle(QStringLiteral("quilvaron \u2014 debug"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);

    preview = new MagnifiedPreview(this);
    preview->setMinimumHeight(72);
    layout->addWidget(preview);

    QFont mono(QStringLiteral("SF Mono"));
    mono.setStyleHint(QFont::Monospace);
    mono.setFixedPitch(true);
    mono.setPointSize(12);

    // The figures change with every frame: they are drawn by a widget that
    // lays out only the lines that changed, not by labels, which would lay
    // out their whole text and the window again sixty times a second.
    bands = new FigureLines(this);
    bands->setFont(mono);
    layout->addWidget(bands);

    stats = new FigureLines(this);
    stats->setFont(mono);
    layout->addWidget(stats);

    // The panel scrolls inside the window: with the magnified preview and the
    // figures above it, the tallest look group would otherwise push the
    // window past the bottom of a laptop screen.
    VisualiserControls::Options options;
    options.showMagnify = true;
    panel = new VisualiserControls(options, this);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->setWidget(panel);
    layout->addWidget(scroller, 1);

    layout->addStretch();
    resize(620, 780);
}

DebugHud::~DebugHud() = default;

void DebugHud::setFrame(const FrameState& newFrame)
{
    frame = newFrame;
    refresh();
}

int DebugHud::magnification(int imageWidth)
{
    const int k = imageWidth < 2 ? 1200 : 1200 / imageWidth;
    return std::max(k, 1);
}

void DebugHud::setPreview(const QImage& image)
{
    if (image.isNull())
        return;
    // Magnified as it is painted, not into a picture of its own: a new
    // picture of over a megabyte for every frame would cost more than drawing
    // the frame itself.
    preview->setImage(image, magnification(image.width()));
}

QString DebugHud::bandLine(const FrameState& frame)
{
    QString line;
    const int count = std::clamp(frame.bandCount, 0, 32);
    line.reserve(count);
    for (int i = 0; i < count; ++i) {
        const int index = std::clamp(static_cast<int>(frame.levels[i] * 9.0f), 0, 9);
        line += QLatin1Char(bandRamp[index]);
    }
    return line;
}

QString DebugHud::statsText(const FrameState& frame, const AudioSource* source)
{
    // Every value is formatted first and substituted in one pass, so that a
    // status text holding "%1" is shown as it is.
    const auto fixed = [](double value, int decimals) {
        return QString::number(value, 'f', decimals).rightJustified(8, QLatin1Char(' '));
    };
    const auto integer = [](quint64 value) { return QString::number(value).rightJustified(8, QLatin1Char(' ')); };

    QString text = QStringLiteral("frame     %1\nrms       %2 dB   (silence below %3)\nagc       %4 dB\n"
                                  "presence  %5\nepoch     %6\nstate     %7")
                       .arg(integer(frame.frameIndex), fixed(frame.rmsDb, 1),
                            QString::number(silenceThresholdDb), fixed(frame.agcDb, 1),
                            fixed(frame.presence, 2), integer(frame.epoch),
                            permissionStateText(frame.permissionState));
    if (source) {
        text += QStringLiteral("\nrate      %1 Hz\ncallbacks %2\noverruns  %3\ncapture   %4\nmic queue %5 frames")
                    .arg(fixed(source->sampleRate(), 0), integer(source->callbackCount()),
                         integer(source->overrunCount()), source->statusText(),
                         integer(source->inputBacklogFrames()));
    }
    return text;
}

void DebugHud::refresh()
{
    bands->setText(QLatin1Char('[') + bandLine(frame) + QLatin1Char(']'));
    stats->setText(statsText(frame, source));
}

} // namespace quilvaron
