/*
 * Reads CPU and battery temperatures by key and learns which CPU sensors run too hot to count.
 * Construction discovers the CPU keys, then restores the denylist from a preset and from the
 * preferences. Unless a usable stored list was found, calls to readTemperatureReading also feed a
 * calibration that collects peaks for at least 60 seconds, classifies them, stores the outcome and
 * ends. From then on denylisted keys are no longer read.
 */
#include "Services/System/SmcTemperatures.h"

#include "Platform/Core/Log.h"
#include "Platform/Time/MonotonicClock.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/System/HotSpotClassifier.h"
#include "Services/System/TemperatureFilters.h"

#include <algorithm>

namespace {

QString oneDecimal(double v) { return QString::asprintf("%.1f", v); }

} // namespace

const Logger& SmcTemperatures::log()
{
    static const Logger log(QStringLiteral("SMCBridge"));
    return log;
}

QSet<QString> SmcTemperatures::hardcodedHotSpotDenylist(const QString& chip)
{
    // Names of the Pro and Max variants also contain "Apple M3", so they have to be ruled out
    // separately.
    if (!chip.contains(QLatin1String("Apple M3")) || chip.contains(QLatin1String("Pro"))
        || chip.contains(QLatin1String("Max")))
        return {};
    return {"Tp02", "Tp06", "Tp0A", "Tp0E", "Tp0I", "Tp0M", "Tp0Q", "Tp0U", "Tp0Y", "Tp0c", "Tp0g", "Tp0k",
            "Tp0o", "Tp0s", "Tp0w", "Tp10", "Tp14", "Tp18", "Tp1F", "Tp1I", "Tp1L", "Te06", "Te0M"};
}

std::unique_ptr<SmcTemperatures> SmcTemperatures::make(std::shared_ptr<AppleSmcSensors> sensors,
                                                       MachineIdentity identity, UserDefaults& defaults,
                                                       const MonotonicClock& clock)
{
    // Opening comes before construction, because the constructor already reads keys and values.
    if (!sensors || !sensors->open())
        return nullptr;
    return std::unique_ptr<SmcTemperatures>(
        new SmcTemperatures(std::move(sensors), std::move(identity), defaults, clock));
}

SmcTemperatures::SmcTemperatures(std::shared_ptr<AppleSmcSensors> sensors, MachineIdentity identity,
                                 UserDefaults& defaults, const MonotonicClock& clock)
    : sensors_(std::move(sensors)), identity_(std::move(identity)), defaults_(defaults), clock_(clock)
{
    // Discovery comes first: restoreDenylist accepts only keys found in cpuKeys_, so in the other
    // order it would restore nothing.
    cpuKeys_ = discoverCPUKeys();
    const auto [restored, preset] = restoreDenylist();
    if (cpuKeys_.isEmpty() && gpuKeys_.isEmpty()) {
        log().notice(QStringLiteral("applesmc sensors opened but no CPU temperature keys were discovered"));
    } else {
        log().info(QStringLiteral("applesmc sensors ready (chip=%1, model=%2, build=%3, cpu=%4, gpu=%5, preset=%6, "
                                  "restored=%7, calibration=%8)")
                       .arg(identity_.chip, identity_.model, identity_.osBuild)
                       .arg(cpuKeys_.size())
                       .arg(gpuKeys_.size())
                       .arg(preset)
                       .arg(restored)
                       .arg(calibrationDone_ ? QStringLiteral("skipped") : QStringLiteral("pending")));
    }
}

// The CPU sensors: the readable keys named Tp.., Te.., Tf.. or TC.., in the driver's order.
QStringList SmcTemperatures::discoverCPUKeys()
{
    QStringList cpu;
    for (const QString& key : sensors_->keys()) {
        const bool cpuName = key.startsWith(QLatin1String("Tp")) || key.startsWith(QLatin1String("Te"))
            || key.startsWith(QLatin1String("Tf")) || key.startsWith(QLatin1String("TC"));
        // Only the presence of a value is tested here, not its range; readCPUSensors checks the
        // range at each reading.
        if (cpuName && sensors_->celsius(key))
            cpu.append(key);
    }
    return cpu;
}

std::pair<qint64, qint64> SmcTemperatures::restoreDenylist()
{
    const QSet<QString> preset = hardcodedHotSpotDenylist(identity_.chip);
    // Preset keys that were not discovered stay out of denylist_, though the returned preset size
    // still counts them.
    for (const QString& key : preset)
        if (cpuKeys_.contains(key))
            denylist_.insert(key);
    qint64 restored = 0;
    const QVariant stored = defaults_.object(PersistentDenylistStore::storageKey(identity_));
    // A missing value or one of another type leaves calibration pending.
    if (stored.typeId() == QMetaType::QVariantList) {
        const QVariantList list = stored.toList();
        // One entry that is not a string rejects the whole list, and calibration runs again.
        const bool allStrings = std::all_of(list.begin(), list.end(),
                                            [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
        if (allStrings) {
            for (const QVariant& v : list) {
                const QString key = v.toString();
                // Keys the preset has already added are not counted as restored.
                if (cpuKeys_.contains(key) && !denylist_.contains(key)) {
                    denylist_.insert(key);
                    ++restored;
                }
            }
            // Even an empty list ends calibration, since updateCalibration stores one when it
            // finds no hot spots and there are no preset keys.
            calibrationDone_ = true;
        }
    }
    return {restored, preset.size()};
}

std::vector<SmcSensorValue> SmcTemperatures::readCPUSensors(const QStringList& keys)
{
    std::vector<SmcSensorValue> pairs;
    for (const QString& key : keys) {
        const auto temp = sensors_->celsius(key);
        // The negated form also rejects NaN, which fails both comparisons.
        if (!temp || !(*temp > 0.0 && *temp < 150.0))
            continue;
        pairs.push_back({key, *temp});
    }
    return pairs;
}

void SmcTemperatures::updateCalibration(const std::vector<SmcSensorValue>& pairs)
{
    const double now = clock_.seconds();
    // The period starts with the first call, not with construction.
    if (!calibrationStart_)
        calibrationStart_ = now;
    for (const SmcSensorValue& pair : pairs) {
        // Keys already known as hot spots stay out of the peaks, where they would raise the
        // percentile that the others are measured against.
        if (denylist_.contains(pair.key))
            continue;
        const auto it = calibrationPeaks_.find(pair.key);
        if (it == calibrationPeaks_.end())
            calibrationPeaks_.insert(pair.key, pair.temp);
        else
            *it = std::max(*it, pair.temp);
    }
    // Time is checked only when a reading arrives: with calls at 0, 25, 50 and 75 seconds,
    // calibration ends at 75, and the peaks of that last call are included.
    if (!(now - *calibrationStart_ >= 60.0))
        return;

    const auto result = HotSpotClassifier::classifyWithStats(calibrationPeaks_);
    std::vector<std::pair<QString, double>> flagged;
    for (const QString& key : result.denylist)
        flagged.push_back({key, calibrationPeaks_.value(key)});
    // Highest peak first; the set has no order of its own, so equal peaks go by key.
    std::sort(flagged.begin(), flagged.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // The union keeps the preset keys, which the classifier never saw, so the stored list is the
    // complete one.
    denylist_.unite(result.denylist);
    QStringList stored(denylist_.begin(), denylist_.end());
    // A QSet has no fixed order; sorting makes equal sets give equal stored arrays.
    stored.sort();
    defaults_.setArray(PersistentDenylistStore::storageKey(identity_), QVariantList(stored.begin(), stored.end()));
    if (flagged.empty()) {
        log().info(QStringLiteral("CPU sensor calibration complete: %1 sensors, no hot-spots detected "
                                        "(40th-pct peak %2 °C); persisted %3 total")
                             .arg(calibrationPeaks_.size())
                             .arg(oneDecimal(result.baseline))
                             .arg(denylist_.size()));
    } else {
        QStringList entries;
        for (const auto& [key, peak] : flagged)
            entries.append(key + u'=' + oneDecimal(peak) + QStringLiteral("°C"));
        log().notice(QStringLiteral("CPU sensor calibration complete: denylisted %1 hot-spot sensors above "
                                          "%2 °C: %3; persisted %4 total")
                               .arg(qsizetype(flagged.size()))
                               .arg(oneDecimal(result.cutoff), entries.join(QStringLiteral(", ")))
                               .arg(denylist_.size()));
    }
    calibrationDone_ = true;
    // With calibrationDone_ set, readTemperatureReading no longer calls this method, so the peaks
    // have served their purpose.
    calibrationPeaks_.clear();
}

std::optional<double> SmcTemperatures::readBatteryTemperature()
{
    const auto temp = sensors_->celsius(QStringLiteral("B0AT"));
    if (!temp || !(*temp > 0.0 && *temp < 80.0))
        return std::nullopt;
    return temp;
}

std::optional<TemperatureReading> SmcTemperatures::readTemperatureReading(
    const std::function<std::optional<double>()>& batteryFallback)
{
    // While calibration is pending all CPU keys are read; afterwards denylisted ones are skipped
    // before the read.
    const bool pending = !calibrationDone_;
    QStringList keys;
    for (const QString& key : cpuKeys_)
        if (pending || !denylist_.contains(key))
            keys.append(key);
    const auto pairs = readCPUSensors(keys);
    if (pending)
        updateCalibration(pairs);
    std::vector<double> temps;
    // The denylist is checked again because updateCalibration may just have extended it, so a key
    // flagged in this very call already stays out of the maximum.
    for (const SmcSensorValue& pair : pairs)
        if (!denylist_.contains(pair.key))
            temps.push_back(pair.temp);

    auto battery = readBatteryTemperature();
    // The fallback is asked also when the controller's value was out of range, since
    // readBatteryTemperature returns nothing then.
    if (!battery && batteryFallback)
        battery = batteryFallback();
    const auto cpu = TemperatureOutlierFilter::maxRejectingOutliers(temps);
    // One of the two values is enough for a reading; the other may be absent in it.
    if (!cpu && !battery)
        return std::nullopt;
    return TemperatureReading{cpu, battery, {}};
}
