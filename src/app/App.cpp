#include "App.h"

#include <QStringList>

#include <utility>

namespace quilvaron {

App::App(Options options, QObject* parent)
    : QObject(parent)
    , options(std::move(options))
    , settings(this, QStringLiteral("quilvaron"))
{
    dspThread.setObjectName(QStringLiteral("quilvaron.dsp"));
    loadLookParameters();
}

void App::loadLookParameters()
{
    strands = settings.strands();
    ridge = settings.ridge();
    lines = settings.lines();
    mirror = settings.mirror();
    ring = settings.ring();

    const QStringList looks{QStringLiteral("bars"), QStringLiteral("mirror"), QStringLiteral("lines"),
                            QStringLiteral("ring"), QStringLiteral("strands"), QStringLiteral("ridge")};
    for (const QString& look : looks)
        bloomByLook.insert(look, settings.bloom(look, defaultBloomFor(look)));

    // A development override of the strand count for this run only; it is
    // never saved.
    if (qEnvironmentVariableIsSet("QUILVARON_STRANDS")) {
        bool ok = false;
        const int count = qEnvironmentVariableIntValue("QUILVARON_STRANDS", &ok);
        if (ok && count >= 1)
            strands.count = count;
    }
}

RenderStyle::Bloom App::defaultBloomFor(const QString& id)
{
    RenderStyle::Bloom bloom;
    bloom.enabled = id == QLatin1String("ring") || id == QLatin1String("lines");
    return bloom;
}

RenderStyle::Bloom App::bloomFor(const QString& id) const
{
    const auto found = bloomByLook.constFind(id);
    return found != bloomByLook.cend() ? *found : defaultBloomFor(id);
}

App::~App()
{
    if (dspThread.isRunning()) {
        dspThread.quit();
        dspThread.wait();
    }
}

bool App::start()
{
    dspThread.start(QThread::InheritPriority);
    return true;
}

} // namespace quilvaron
