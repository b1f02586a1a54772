#pragma once

#include <QObject>
#include <QString>
#include <QThread>

namespace quilvaron {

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

    const Options& runOptions() const { return options; }
    const QThread& dspThreadObject() const { return dspThread; }

private:
    Options options;
    QThread dspThread;
};

} // namespace quilvaron
