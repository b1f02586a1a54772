#pragma once

// The device identifier that usage data carries: a SHA-256 digest from which
// the machine's own identifier cannot be read back.

#include <QByteArray>
#include <QString>

#include <string>

namespace quilvaron {

// 64 lower-case hexadecimal characters; the same on every run of a machine.
// Worked out once, on the GUI thread, before the analytics client starts.
QString machineId();

// What machineId digests: the machine's unique id, else the host name, ":"
// and the first hardware address of a network interface that is not a
// loopback one (empty when there is none).
QByteArray machineIdentity(const QByteArray& uniqueId, const QString& hostName, const QString& hardwareAddress);

// The SHA-256 digest of the bytes, as 64 lower-case hexadecimal characters.
QString sha256Hex(const QByteArray& bytes);
std::string sha256Hex(const std::string& bytes);

} // namespace quilvaron
