/*
 * Hands out one shared cycle per instance id, creating it on the first request and passing later
 * requests' options on to it.
 */
#include "Widgets/Time/PomodoroCycles.h"

#include "Widgets/Kit/WidgetInstance.h"
#include "Widgets/Time/PomodoroCycle.h"

PomodoroCycles::PomodoroCycles(WallClock& clock, SoundPlayer* sound, QObject* parent)
    : QObject(parent), clock_(clock), sound_(sound)
{
}

PomodoroCycles::~PomodoroCycles() = default;

std::shared_ptr<PomodoroCycle> PomodoroCycles::cycle(const WidgetInstance& instance)
{
    // The lookup inserts an empty pointer for a new id, which the next lines fill.
    auto& kept = cycles_[instance.id];
    if (!kept)
        kept = std::make_shared<PomodoroCycle>(clock_, sound_, instance);
    else
        kept->setInstance(instance);
    return kept;
}

void PomodoroCycles::keepOnly(const std::set<QUuid>& placed)
{
    std::erase_if(cycles_, [&](const auto& entry) { return !placed.count(entry.first); });
}
