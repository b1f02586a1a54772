/*
 * Creates the process-tap capture source and gives the answers of a source that has no process
 * list, no selectable devices and no microphone: empty lists and strings, false, a null ring and a
 * backlog of zero, all overridden by CoreAudioTapSource.
 */
#include "AudioSource.h"

#include "CoreAudioTapSource.h"

namespace quilvaron {

AudioSource::AudioSource(QObject* parent)
    : QObject(parent)
{
}

AudioSource::~AudioSource() = default;

std::unique_ptr<AudioSource> AudioSource::create(QObject* parent)
{
    return std::make_unique<CoreAudioTapSource>(parent);
}

QList<AudioProcess> AudioSource::audioProcesses() const
{
    return {};
}

QList<AudioDevice> AudioSource::audioDevices() const
{
    return {};
}

bool AudioSource::setSourceDeviceUid(const QString&)
{
    return false;
}

QString AudioSource::sourceDeviceUid() const
{
    return {};
}

bool AudioSource::setInputEnabled(bool)
{
    return false;
}

bool AudioSource::inputEnabled() const
{
    return false;
}

SampleRing* AudioSource::inputRing()
{
    return nullptr;
}

quint64 AudioSource::inputBacklogFrames() const
{
    return 0;
}

} // namespace quilvaron
