// Building the whole menu as it is built before every opening, with the
// devices and applications of the development world.
#include "App.h"
#include "FakePresenterFactory.h"
#include "MenuModel.h"

#include "coreaudio/DevelopmentWorld.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// The controller reads the capture source, the settings, the login item and
// the notch, then builds the rows and hands them to its status item, as it
// does when the menu is about to open.
static void BM_BuildMenu(benchmark::State& state)
{
    quilvaron::coreaudio::installDevelopmentWorld();
    quilvaron::test::FakePresenterFactory surfaces;
    quilvaron::App app(quilvaron::App::Options{}, nullptr, nullptr, &surfaces);
    quilvaron::test::FakePresenter* bar = app.start() ? surfaces.bar() : nullptr;
    if (!bar) {
        state.SkipWithError("no status item");
        return;
    }
    for (auto _ : state) {
        Q_EMIT bar->menuAboutToShow();
        bar->menus.clear();
    }
    Q_EMIT bar->menuAboutToShow();
    state.counters["source rows"] = double(bar->menus.back().front().children.size());
}
BENCHMARK(BM_BuildMenu)->Unit(benchmark::kMicrosecond);

// The rows alone for the development world's output device and a "Playing"
// submenu of its player among a few other applications.
static void BM_MenuModelWithPlayers(benchmark::State& state)
{
    quilvaron::MenuState menuState;
    quilvaron::AudioDevice output;
    output.uid = QStringLiteral("BuiltInOutputDevice");
    output.name = QStringLiteral("Built-in Output");
    output.isDefault = true;
    menuState.devices = {output};
    const char* names[] = {"ToneGenerator", "Music", "Browser", "Podcasts", "Video Call"};
    float level = -12.0f;
    for (const char* name : names) {
        quilvaron::AudioProcess process;
        process.name = QString::fromLatin1(name);
        process.bundleId = QStringLiteral("com.example.") + process.name;
        process.levelDb = level;
        process.audible = true;
        menuState.processes.append(process);
        level -= 6.0f;
    }
    menuState.gradientId = QStringLiteral("signature");
    menuState.vizId = QStringLiteral("bars");
    menuState.loginItemSupported = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(quilvaron::buildMenuModel(menuState));
}
BENCHMARK(BM_MenuModelWithPlayers)->Unit(benchmark::kMicrosecond);
