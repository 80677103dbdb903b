#include "Services/System/BatteryReader.h"

#include "Platform/CheckedConversion.h"
#include "Platform/PowerSupplies.h"

#include <cmath>
#include <limits>

namespace PowerSourceValues {

std::optional<qint64> integer(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UInt:
        return v.toLongLong();
    case QMetaType::ULongLong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(v.toULongLong());
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d) || std::trunc(d) != d)
            return std::nullopt;
        const auto i = CheckedConversion::roundedInt64(d);
        if (!i || double(*i) != d)
            return std::nullopt;
        return *i;
    }
    default:
        return std::nullopt;
    }
}

std::optional<bool> boolean(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> string(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

} // namespace PowerSourceValues

namespace BatteryReader {

BatterySnapshot fromDescription(const std::optional<QVariantMap>& description)
{
    if (!description)
        return BatterySnapshot::noBattery();
    using namespace PowerSourceValues;
    const QVariantMap& d = *description;
    BatterySnapshot s;
    const qint64 current = integer(d, QStringLiteral("Current Capacity")).value_or(-1);
    const auto max = integer(d, QStringLiteral("Max Capacity"));
    if (max && *max <= 0) {
        s.percent = current;
    } else {
        const double scaled = double(current) / double(max.value_or(100)) * 100.0;
        s.percent = CheckedConversion::roundedInt64(scaled).value_or(-1);
    }
    s.isPluggedIn = string(d, QStringLiteral("Power Source State")) == QStringLiteral("AC Power");
    s.isCharging = boolean(d, QStringLiteral("Is Charging")).value_or(false);
    s.timeToEmpty = integer(d, QStringLiteral("Time to Empty")).value_or(-1);
    s.timeToFull = integer(d, QStringLiteral("Time to Full Charge")).value_or(-1);
    s.hasBattery = true;
    return s;
}

BatterySnapshot read(const PowerSupplySource& source)
{
    return fromDescription(PowerSupplyMapping::powerSourceDescription(source.supplies()));
}

} // namespace BatteryReader
