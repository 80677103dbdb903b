#pragma once
// Temperatures from the system management controller. The reader lists the controller's keys
// once, picks the CPU temperature sensors among them and reads their values; it also keeps the
// hot-spot calibration that decides which of those keys count.
#include "Platform/System/AppleSmcSensors.h"
#include "Platform/System/MachineIdentity.h"
#include "Services/System/TemperatureReading.h"

#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Logger;
class MonotonicClock;
class UserDefaults;

struct SmcSensorValue {
    QString key;
    double temp = 0.0;
    bool operator==(const SmcSensorValue&) const = default;
};

class SmcTemperatures {
public:
    // Opens the sensors and builds the reader over them: discovery, restoration of the stored
    // denylist, and the ready log line. nullptr when there are no sensors or they do not open.
    static std::unique_ptr<SmcTemperatures> make(std::shared_ptr<AppleSmcSensors> sensors, MachineIdentity identity,
                                                 UserDefaults& defaults, const MonotonicClock& clock);

    static QSet<QString> hardcodedHotSpotDenylist(const QString& chip);

    // The CPU sensor read: (key, °C) of each listed key whose value is a temperature above 0 and
    // below 150, in list order.
    std::vector<SmcSensorValue> readCPUSensors(const QStringList& keys);
    void updateCalibration(const std::vector<SmcSensorValue>& pairs);
    // The battery's "B0AT" key, when it holds a value above 0 and below 80 °C.
    std::optional<double> readBatteryTemperature();
    // One reading over the keys the calibration leaves in; `batteryFallback` is asked when the
    // controller has no battery value. None when neither a CPU nor a battery value was read.
    std::optional<TemperatureReading> readTemperatureReading(const std::function<std::optional<double>()>& batteryFallback);

    const QStringList& cpuKeys() const { return cpuKeys_; }
    const QStringList& gpuKeys() const { return gpuKeys_; }
    const QSet<QString>& denylist() const { return denylist_; }
    bool calibrationDone() const { return calibrationDone_; }
    const MachineIdentity& identity() const { return identity_; }

    static const Logger& log();

private:
    SmcTemperatures(std::shared_ptr<AppleSmcSensors> sensors, MachineIdentity identity, UserDefaults& defaults,
                    const MonotonicClock& clock);
    QStringList discoverCPUKeys();
    // Returns the number of stored keys added and the preset's size.
    std::pair<qint64, qint64> restoreDenylist();

    std::shared_ptr<AppleSmcSensors> sensors_;
    QStringList cpuKeys_;
    QStringList gpuKeys_;
    QMap<QString, double> calibrationPeaks_;
    std::optional<double> calibrationStart_;
    QSet<QString> denylist_;
    bool calibrationDone_ = false;
    MachineIdentity identity_;
    UserDefaults& defaults_;
    const MonotonicClock& clock_;
};
