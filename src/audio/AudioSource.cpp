#include "AudioSource.h"

namespace quilvaron {

AudioSource::AudioSource(QObject* parent)
    : QObject(parent)
{
}

AudioSource::~AudioSource() = default;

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
