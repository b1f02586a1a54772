// How soon the windows and the menu bar show after the program starts, seen
// from outside on the X display: ten runs each, medians.
//   quilvaron_startup_timing            (under an X server, e.g. xvfb-run -a)
//
// Shader caches are kept from run to run, as they are for a user; the very
// first start (empty caches) is reported on its own.
// 1. The program itself: from process start to the splash's first frame on
//    screen, and to the first frame of the menu bar with the splash shown.
// 2. The same start-up without the QML side (this program in its child
//    role: the controller alone), for the menu bar's first frame: the
//    difference is what the QML side costs the menu bar.
#include "App.h"
#include "CommandLine.h"
#include "FontRegistration.h"
#include "coreaudio/DevelopmentWorld.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int runs = 10;

// The controller alone, as the program starts it but without the QML side.
int runControllerAlone(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quilvaron"));
    QApplication::setOrganizationName(QStringLiteral("Veltragonics"));
    QApplication::setQuitOnLastWindowClosed(false);
    quilvaron::registerBundledFonts();
    quilvaron::coreaudio::installDevelopmentWorld();
    quilvaron::App app(quilvaron::App::Options{}, nullptr);
    if (!app.start())
        return 1;
    return QApplication::exec();
}

bool anyPixel(const QImage& image, bool (*test)(const QColor&))
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

bool panelBlue(const QColor& c)
{
    return std::abs(c.red() - 0x26) < 20 && std::abs(c.green() - 0x7a) < 20 && std::abs(c.blue() - 0xc8) < 20;
}

bool coloured(const QColor& c)
{
    return c.hsvSaturation() > 90 && c.value() > 60;
}

struct Times {
    std::optional<double> splash;
    std::optional<double> bar;
};

Times measure(const QString& program, const QStringList& arguments, bool watchSplash, const QString& cache)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect full = screen->geometry();
    // The splash's panel, 640 x 480 centred; the right end of the menu-bar strip.
    const QPoint splashOrigin = screen->availableGeometry().center() - QPoint(320, 240);
    const QRect panelPatch(splashOrigin + QPoint(350, 85), QSize(8, 8));
    const QRect barPatch(full.right() - 120, 0, 120, 24);

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUILVARON_FAKE_AUDIO"), QStringLiteral("1"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // Shader caches live here: kept across runs, as a user's are.
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cache);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    Times times;
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    while (clock.elapsed() < 5000 && (!times.bar || (watchSplash && !times.splash))) {
        const double now = clock.nsecsElapsed() / 1e6;
        if (watchSplash && !times.splash && anyPixel(screen->grabWindow(0, panelPatch.x(), panelPatch.y(), 8, 8).toImage(), panelBlue))
            times.splash = now;
        if (!times.bar && anyPixel(screen->grabWindow(0, barPatch.x(), barPatch.y(), barPatch.width(), barPatch.height()).toImage(), coloured))
            times.bar = now;
        QThread::usleep(500);
    }
    process.terminate();
    process.waitForFinished(10000);
    // Let the screen clear before the next run.
    QThread::msleep(300);
    return times;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? -1.0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0);
}

void report(const char* what, const std::vector<double>& values)
{
    std::printf("%-44s", what);
    for (const double v : values)
        std::printf(" %6.1f", v);
    std::printf("   median %6.1f ms\n", median(values));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--controller-alone")
        return runControllerAlone(argc, argv);

    QGuiApplication application(argc, argv);
    QTemporaryDir cache;
    const QString program = QStringLiteral(QUILVARON_PROGRAM_PATH);
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList alone = {QStringLiteral("--controller-alone")};
    // The first start of all fills the shader caches.
    const Times cold = measure(program, {}, true, cache.path());
    std::printf("first start, empty shader caches: splash %.1f ms, menu bar %.1f ms\n", cold.splash.value_or(-1),
                cold.bar.value_or(-1));
    measure(self, alone, false, cache.path());

    std::vector<double> splash, barWithSplash, barAlone;
    for (int i = 0; i < runs; ++i) {
        const Times withSplash = measure(program, {}, true, cache.path());
        if (withSplash.splash)
            splash.push_back(*withSplash.splash);
        if (withSplash.bar)
            barWithSplash.push_back(*withSplash.bar);
        const Times controllerAlone = measure(self, alone, false, cache.path());
        if (controllerAlone.bar)
            barAlone.push_back(*controllerAlone.bar);
    }
    report("splash's first frame on screen", splash);
    report("menu bar's first frame, splash shown", barWithSplash);
    report("menu bar's first frame, no QML side", barAlone);
    std::printf("the QML side delays the menu bar by %.1f ms (medians)\n", median(barWithSplash) - median(barAlone));
    return splash.size() == runs && barWithSplash.size() == runs && barAlone.size() == runs ? 0 : 1;
}
