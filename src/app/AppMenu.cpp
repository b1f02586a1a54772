// The controller's menu: built from the current state each time it is about
// to open, handed to every surface, and answered by action id.
#include "App.h"

#include "AudioSource.h"

#include <QCoreApplication>

namespace quilvaron {

QList<MenuItem> App::buildMenu() const
{
    MenuItem quit;
    quit.title = QStringLiteral("Quit quilvaron");
    quit.id = QStringLiteral("quit");
    return {quit};
}

void App::refreshMenu()
{
    const QList<MenuItem> items = buildMenu();
    for (const auto& surface : surfaces) {
        if (surface->presenter)
            surface->presenter->setMenu(items);
    }
    if (notchSurface) {
        const AudioSource* source = captureSource();
        static_cast<PanelPresenter*>(notchSurface->presenter.get())
            ->setDevices(source ? source->audioDevices() : QList<AudioDevice>{},
                         source ? source->sourceDeviceUid() : QString());
    }
}

void App::onMenuAction(const QString& actionId)
{
    if (actionId == QLatin1String("quit"))
        QCoreApplication::quit();
}

} // namespace quilvaron
