/*
 * Turns the configured word into a preference, connects to the sound server where that preference
 * allows it, and installs the result as the hardware backend. The choice owns the server while the
 * backend holds a bare pointer to it, so the choice must live until releaseSoundServer has run. A
 * null server alone does not tell the caller what to do; useModel does.
 */
#include "coreaudio/SoundServerChoice.h"

#include "coreaudio/AudioHardware.h"
#include "coreaudio/HardwareModel.h"

#include <QtGlobal>

namespace quilvaron::coreaudio {

namespace {

// A local server answers in milliseconds; this only bounds a stuck one.
constexpr std::chrono::milliseconds kConnectTimeout{2000};

} // namespace

AudioBackendPreference audioBackendPreference(const QString& value)
{
    // Case and outer blanks do not count: " Server " is read as "server". An empty or misspelt
    // word ends as Automatic.
    const QString word = value.trimmed().toLower();
    if (word == QLatin1String("server"))
        return AudioBackendPreference::SoundServer;
    if (word == QLatin1String("model"))
        return AudioBackendPreference::Model;
    return AudioBackendPreference::Automatic;
}

SoundServerChoice chooseSoundServer(AudioBackendPreference preference, SoundServer::ApplicationObserver observer)
{
    SoundServerChoice choice;
    if (preference == AudioBackendPreference::Model) {
        qInfo("quilvaron: no sound server; using the built-in audio model");
        return choice;
    }
    QString reason;
    choice.server = SoundServer::connect(kConnectTimeout, &reason, std::move(observer));
    if (choice.server) {
        setHardwareBackend(choice.server.get());
        choice.useModel = false;
        qInfo("quilvaron: capturing from the sound server (%s %s)", qUtf8Printable(choice.server->serverName()),
              qUtf8Printable(choice.server->serverVersion()));
    } else if (preference == AudioBackendPreference::SoundServer) {
        // Asked for the server and there is none: nothing to capture, rather
        // than a modelled world that looks like real audio.
        HardwareModel::shared().reset();
        choice.useModel = false;
        qWarning("quilvaron: no sound server answers (%s); QUILVARON_AUDIO=server leaves nothing to capture",
                 qUtf8Printable(reason));
    } else {
        qInfo("quilvaron: no sound server; using the built-in audio model");
    }
    return choice;
}

void releaseSoundServer(SoundServerChoice& choice)
{
    if (!choice.server)
        return;
    // The backend is uninstalled first, so that it never points at a destroyed server. The reset
    // leaves a null pointer, which makes a second call return early.
    setHardwareBackend(nullptr);
    choice.server.reset();
}

} // namespace quilvaron::coreaudio
