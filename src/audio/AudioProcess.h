#pragma once

#include <QString>
#include <QtGlobal>

#include <cstdint>

namespace quilvaron {

// One audio process object. On a record that stands for a whole application,
// bundleId holds the application key, name its display name, levelDb its
// loudest level and audible is set.
struct AudioProcess {
    std::uint32_t objectId = 0;
    qint64 pid = 0;
    QString bundleId;
    QString name;
    bool runningOutput = false;
    float levelDb = -120.0f;
    bool audible = false; // above -80 dB
};

} // namespace quilvaron
