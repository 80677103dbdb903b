/*
 * Maps the state of the power source onto a snapshot, replacing absent numbers with defaults; read
 * only fetches that state and hands it to fromState.
 */
#include "Services/System/BatteryReader.h"

#include "Platform/Core/CheckedConversion.h"

namespace BatteryReader {

BatterySnapshot fromState(const std::optional<PowerSourceState>& state)
{
    if (!state)
        return BatterySnapshot::noBattery();
    BatterySnapshot s;
    const qint64 current = state->amountNow.value_or(-1);
    const auto& max = state->amountFull;
    // A full amount of zero or less cannot serve as a divisor, so the current amount is passed on
    // as it is.
    if (max && *max <= 0) {
        s.percent = current;
    } else {
        // 2500 of 5000 gives 50; without a full amount the current one counts as a percentage
        // already, so 80 stays 80.
        const double scaled = double(current) / double(max.value_or(100)) * 100.0;
        s.percent = CheckedConversion::roundedInt64(scaled).value_or(-1);
    }
    s.isPluggedIn = state->externalPower;
    s.isCharging = state->charging;
    s.timeToEmpty = state->minutesToEmpty.value_or(-1);
    s.timeToFull = state->minutesToFull.value_or(-1);
    s.hasBattery = true;
    return s;
}

BatterySnapshot read(const PowerSupplySource& source)
{
    return fromState(PowerSupplyMapping::powerSourceState(source.supplies()));
}

} // namespace BatteryReader
