#pragma once

#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

namespace quilvaron {

class AudioController;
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
    // made for the menu bar; main then exits with code 1.
    bool start();

    // One line of the --verify-audio level log; the twentieth counted line
    // is followed by the capture status and a quit.
    void runVerifyTick();

    // "Capture: <status> · Rate: <rate> Hz" for the welcome window.
    QString captureStatus() const;

    const Options& runOptions() const { return options; }
    const QThread& dspThreadObject() const { return dspThread; }
    AudioController* audioControllerObject() const { return audioController.get(); }

private slots:
    void onPermissionChanged(int state);

private:
    AudioSource* captureSource() const;
    void listOutputDevices() const;

    Options options;
    std::unique_ptr<AudioController> audioController;
    QThread dspThread;
    DspWorker* dspWorker = nullptr; // deletes itself when dspThread finishes
    int verifyTicks = 0;
};

} // namespace quilvaron
