#pragma once
// Hot-spot sensors: CPU keys that run far above the rest of the die and would make the CPU
// maximum jump. The classifier flags them from the peaks seen during calibration; the stored
// list remembers the outcome per machine identity and system build.
#include "Platform/System/MachineIdentity.h"

#include <QMap>
#include <QSet>
#include <QString>

namespace HotSpotClassifier {
struct Result {
    QSet<QString> denylist;
    double baseline = 0.0;
    double cutoff = 0.0;
};
// Flags every key whose peak is at least 12 °C above the 40th-percentile peak; fewer than four
// peaks flag nothing.
Result classifyWithStats(const QMap<QString, double>& peaks);
}

namespace PersistentDenylistStore {
inline constexpr const char* kKeyPrefix = "Tallowbrook.HotSpotDenylist.v1.";
// The preference key for one machine identity; in each part spaces, "." and "/" become "_".
QString storageKey(const QString& chip, const QString& model, const QString& osBuild);
inline QString storageKey(const MachineIdentity& id) { return storageKey(id.chip, id.model, id.osBuild); }
}
