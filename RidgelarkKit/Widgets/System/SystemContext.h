#pragma once
// The machine's state the system tiles read: status, temperatures, batteries, usage history and counters.
#include "Widgets/Kit/TileContext.h"

class SystemStatusMonitor;
class TemperatureService;
class PowerSupplySource;
class SystemHistoryStore;
class SystemCounters;

struct SystemContext {
    SystemStatusMonitor* statusMonitor = nullptr;
    TemperatureService* temperature = nullptr;
    PowerSupplySource* powerSupplies = nullptr;
    SystemHistoryStore* systemHistory = nullptr;
    SystemCounters* systemCounters = nullptr;
};

inline const SystemContext& systemOf(const TileContext& context)
{
    return orNone(context.system);
}
