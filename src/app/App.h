#pragma once

#include "BarPresenter.h"
#include "FrameRest.h"
#include "GpuPost.h"
#include "PresenterFactory.h"
#include "RenderStyle.h"
#include "Settings.h"
#include "Visualiser.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QThread>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QTimer;
class QWidget;

namespace quilvaron {

class Analytics;
class AppUpdater;
class AudioController;
class AudioSource;
class DebugHud;
class DspWorker;
class FrameSource;
class VisualiserControls;
struct FrameState;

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

    // Without a frame source the frame loop reads the DSP worker's frames;
    // without a presenter factory the surfaces are the macOS ones.
    explicit App(Options options, QObject* parent = nullptr, const FrameSource* frames = nullptr,
                 const PresenterFactory* presenters = nullptr);
    ~App() override;

    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Starts the run mode the options select. False when no surface could be
    // made for the menu bar; main then exits with code 1.
    bool start();

    // One line of the --verify-audio level log; the twentieth counted line
    // is followed by the capture status and a quit.
    void runVerifyTick();

    // The built-in bloom of a look: the group's defaults, switched on only
    // for "ring" and "lines".
    static RenderStyle::Bloom defaultBloomFor(const QString& id);
    // The current bloom of a look, else its built-in one.
    RenderStyle::Bloom bloomFor(const QString& id) const;

    // A new visualiser for a look id; unknown ids draw the bars look.
    static std::unique_ptr<Visualiser> makeVisualiser(const QString& id);
    // The look of this run: the command line's, else the saved one.
    QString activeVizId() const;

    // Opens the settings window with its tuning panel (made on first use),
    // and brings it to the front.
    void showSettings();

    // "Capture: <status> · Rate: <rate> Hz" for the welcome window.
    QString captureStatus() const;

    const Options& runOptions() const { return options; }
    const QThread& dspThreadObject() const { return dspThread; }
    AudioController* audioControllerObject() const { return audioController.get(); }
    Settings& settingsStore() { return settings; }
    // The usage-data client; null before start().
    Analytics* analyticsClient() const { return analytics; }

    // The look parameters in force for this run.
    const RenderStyle::Strands& strandsParameters() const { return strands; }
    const RenderStyle::Ridge& ridgeParameters() const { return ridge; }
    const RenderStyle::Lines& linesParameters() const { return lines; }
    const RenderStyle::Mirror& mirrorParameters() const { return mirror; }
    const RenderStyle::Ring& ringParameters() const { return ring; }

Q_SIGNALS:
    // Asked for from the menu: the splash (until clicked), the welcome window,
    // and a change of the login item (its state afterwards).
    void splashRequested();
    void welcomeRequested();
    void loginItemToggled(bool on);

private Q_SLOTS:
    void onMenuAction(const QString& actionId);
    void refreshMenu();
    void onPermissionChanged(int state);
    void onAudioBecameActive();
    void onAudioBecameSilent();

private:
    // One drawing target: a surface (none for the windowed surface), how it
    // is drawn, and the two images it is drawn into alternately.
    struct Surface {
        std::unique_ptr<BarPresenter> presenter;
        RenderStyle style;
        std::unique_ptr<Visualiser> visualiser;
        std::array<QImage, 2> images;
        int nextImage = 0;
        double heightPt = 22.0;
        double devicePixelRatio = 2.0;
        std::uint32_t lastFrame = 0;
        RestCount rest;
        bool isPanel = false;
    };

    AudioSource* captureSource() const;
    void loadLookParameters();
    // The analytics client with the launch properties and event, the update
    // checker, and the menu refreshes they cause.
    void startAnalyticsAndUpdates();
    void listOutputDevices() const;

    void addSurface(std::unique_ptr<BarPresenter> presenter, bool isPanel);
    void refreshSurface(Surface& surface);
    void onGeometryChanged(Surface& surface);
    void rebuildStyle(Surface& surface);
    void ensureBuffers(Surface& surface);
    void onFrameDue(Surface& surface);
    void setNotchTabVisible(bool visible);
    void startWindowedSurface();
    bool replaceFailedLook(Surface& surface);
    void writeShot(const Surface& surface, const QImage& image);
    void watchShot();
    bool latestFrame(FrameState& out) const;

    // The menu's answers to its action ids (AppMenu.cpp).
    struct MenuActions;
    QList<MenuItem> buildMenu() const;

    void openDiagnosticsWindow();
    void connectControls(VisualiserControls* panel);
    void applyVisualiserTuning(VisualiserControls* origin);
    void syncControls(VisualiserControls* origin, VisualiserControls* target);
    void onVisualiserRequested(const QString& id);
    void onPreviewScaleRequested(double scale);
    void onResetRequested();
    void wakeSurfaces();

    void reviewSurfaces();
    void scheduleSurfaceReview();
    bool notchAvailable() const;
    bool notchPanelWanted() const;
    void noteDisplayChange();
    void onDisplaysChanged();
    void verifyBarSurface();
    void scheduleBarVerification();
    void retireSurface(Surface*& field);
    void applyFrameRate();

    Options options;
    Settings settings;
    AppUpdater* updater = nullptr;     // Qt child; made by start()
    Analytics* analytics = nullptr;    // Qt child; made by start()
    RenderStyle::Strands strands;
    RenderStyle::Ridge ridge;
    RenderStyle::Lines lines;
    RenderStyle::Mirror mirror;
    RenderStyle::Ring ring;
    QHash<QString, RenderStyle::Bloom> bloomByLook;
    GpuPost gpuPost; // the bloom of every surface
    std::unique_ptr<AudioController> audioController;
    std::unique_ptr<DebugHud> hud;
    std::unique_ptr<QWidget> settingsWindow;
    VisualiserControls* settingsControls = nullptr; // a child of settingsWindow
    std::vector<std::unique_ptr<Surface>> surfaces;
    bool barUnreachable = false;
    bool notchWasAvailable = false;
    Surface* barSurface = nullptr;
    Surface* notchSurface = nullptr;
    std::vector<std::unique_ptr<Surface>> retiredSurfaces;
    QTimer* reviewTimer = nullptr;
    QTimer* shotWatch = nullptr; // --shot: ends a run in which nothing is drawn
    bool drewSinceShotWatch = false;
    QThread dspThread;
    DspWorker* dspWorker = nullptr; // deletes itself when dspThread finishes
    int verifyTicks = 0;
    const FrameSource* frameSource = nullptr; // not owned; null: the DSP worker's frames
    MacPresenterFactory macPresenters;
    const PresenterFactory* presenterFactory = nullptr; // not owned; never null
};

} // namespace quilvaron
