/*
 * Derives one stable digest for the machine: machineId gathers the raw values, machineIdentity
 * chooses between them, and sha256Hex turns the choice into text that stays cached for the run.
 */
#include "MachineId.h"

#include <QCryptographicHash>
#include <QNetworkInterface>
#include <QSysInfo>

namespace quilvaron {
namespace {

QString firstHardwareAddress()
{
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        if (!interface.flags().testFlag(QNetworkInterface::IsLoopBack) && !interface.hardwareAddress().isEmpty())
            return interface.hardwareAddress();
    }
    return {};
}

} // namespace

QByteArray machineIdentity(const QByteArray& uniqueId, const QString& hostName, const QString& hardwareAddress)
{
    if (!uniqueId.isEmpty())
        return uniqueId;
    // With host name "studio" and no hardware address this digests "studio:".
    return (hostName + QLatin1Char(':') + hardwareAddress).toUtf8();
}

QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::string sha256Hex(const std::string& bytes)
{
    return sha256Hex(QByteArray::fromStdString(bytes)).toStdString();
}

QString machineId()
{
    static QString cached;
    // A digest has 64 characters, so an empty string can only mean that it has not been worked out
    // yet.
    if (cached.isEmpty()) {
        // The network interfaces are listed only when there is no unique id.
        const QByteArray uniqueId = QSysInfo::machineUniqueId();
        cached = sha256Hex(machineIdentity(uniqueId, QSysInfo::machineHostName(),
                                           uniqueId.isEmpty() ? firstHardwareAddress() : QString()));
    }
    return cached;
}

} // namespace quilvaron
