#include "App.h"

#include <utility>

namespace quilvaron {

App::App(Options options, QObject* parent)
    : QObject(parent)
    , options(std::move(options))
{
    dspThread.setObjectName(QStringLiteral("quilvaron.dsp"));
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
