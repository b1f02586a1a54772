#pragma once

#include "RenderStyle.h"
#include "Settings.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThread>

namespace quilvaron {

class AudioSource;
class DspWorker;

// The application controller: owns and wires every other subsystem. Made by
// main on its stack; construct, start() once, run the event loop, destroy.
class App : public QObject {
    Q_OBJECT

public:
    // The run's options, from the command line and the environment.
    struct Options {
        bool windowed = false;
        bool hud = false;
        bool verifyAudio = false;
        bool fakeAudio = false;
        bool fakeNotch = false;
        QString shotPath;
        QString source;
        QString viz;
        QString gradient;
        double previewScale = 1.0;
    };

    explicit App(Options options, QObject* parent = nullptr);
    ~App() override;

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Starts the run mode the options select. False when no surface could be
    // made for the menu bar, or when --verify-audio has nothing to analyse (no
    // capture source and no test signal); main then exits with code 1.
    bool start();

    // One line of the --verify-audio level log; the twentieth counted line
    // is followed by the capture status and a quit.
    void runVerifyTick();

    // The built-in bloom of a look: the group's defaults, switched on only
    // for "ring" and "lines".
    static RenderStyle::Bloom defaultBloomFor(const QString& id);
    // The current bloom of a look, else its built-in one.
    RenderStyle::Bloom bloomFor(const QString& id) const;

    const Options& runOptions() const { return options; }
    const QThread& dspThreadObject() const { return dspThread; }
    Settings& settingsStore() { return settings; }

    // The look parameters in force for this run.
    const RenderStyle::Strands& strandsParameters() const { return strands; }
    const RenderStyle::Ridge& ridgeParameters() const { return ridge; }
    const RenderStyle::Lines& linesParameters() const { return lines; }
    const RenderStyle::Mirror& mirrorParameters() const { return mirror; }
    const RenderStyle::Ring& ringParameters() const { return ring; }

private:
    AudioSource* captureSource() const;
    void loadLookParameters();

    Options options;
    Settings settings;
    RenderStyle::Strands strands;
    RenderStyle::Ridge ridge;
    RenderStyle::Lines lines;
    RenderStyle::Mirror mirror;
    RenderStyle::Ring ring;
    QHash<QString, RenderStyle::Bloom> bloomByLook;
    QThread dspThread;
    DspWorker* dspWorker = nullptr; // deletes itself when dspThread finishes
    int verifyTicks = 0;
};

} // namespace quilvaron
