#pragma once

// The decisions around the level meter, as plain functions: which processes
// get one of its taps, and which record stands for each application in the
// process list.

#include "AudioProcess.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace quilvaron {

// The part of a bundle identifier before the first ".helper" (any case) when
// that starts at position 1 or later, else the whole identifier: a helper
// process files under its application.
QString applicationKey(const QString& bundleId);

// The rank of a bundle identifier: 0 outside "com.apple.", 1 for the media
// applications, 2 for the rest of "com.apple.". Applications with no name at
// all rank 3.
int meterRank(const QString& bundleId);

struct MeterChoice {
    QList<uint> processes; // the metered process objects, whole applications in rank order
    QStringList labels;    // "key(count)" for each metered application
    QStringList skipped;   // keys of applications that did not fit
};

// Groups the processes with a bundle identifier by application, orders the
// applications by rank and then by their lowest process object, and takes
// whole applications while they fit into `slotCount` taps.
MeterChoice chooseMeteredProcesses(const QList<AudioProcess>& processes, int slotCount);

// One representative record per application: named after it, with the
// application key as bundle identifier, the loudest level of its processes
// and audible above -80 dB. Every other record is not audible. The records
// keep their order.
QList<AudioProcess> representApplications(QList<AudioProcess> processes);

// The audible named records, loudest first, as "name -12.3 dB" joined by
// ", "; "(nothing)" when there are none.
QString playingSummary(QList<AudioProcess> processes);

} // namespace quilvaron
