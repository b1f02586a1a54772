// Building the whole menu as it is built before every opening, with the
// devices and applications of the development world.
#include "App.h"
#include "MenuModel.h"

#include "coreaudio/DevelopmentWorld.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace quilvaron {

class AppTestAccess {
public:
    explicit AppTestAccess(const App& app)
        : app(app)
    {
    }
    QList<MenuItem> menu() const { return app.buildMenu(); }

private:
    const App& app;
};

} // namespace quilvaron

// The controller reads the capture source, the settings, the login item and
// the notch, then builds the rows.
static void BM_BuildMenu(benchmark::State& state)
{
    quilvaron::coreaudio::installDevelopmentWorld();
    quilvaron::App app(quilvaron::App::Options{});
    quilvaron::AppTestAccess access(app);
    for (auto _ : state)
        benchmark::DoNotOptimize(access.menu());
    state.counters["source rows"] = double(access.menu().front().children.size());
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
