/*
 * Replaces the shared facilities and re-aims the tile part's raw pointers into them in one step.
 */
#include "Notch/NotchEnvironment.h"

#include "Notch/NotchFacilities.h"
#include <utility>

void NotchEnvironment::setFacilities(std::shared_ptr<const NotchFacilities> stores)
{
    facilities = std::move(stores);
    // Addresses come from the member, as the parameter is empty after the move; null clears all
    // eight.
    time = facilities ? &facilities->time : nullptr;
    calendar = facilities ? &facilities->calendar : nullptr;
    system = facilities ? &facilities->system : nullptr;
    desktop = facilities ? &facilities->desktop : nullptr;
    media = facilities ? &facilities->media : nullptr;
    online = facilities ? &facilities->online : nullptr;
    notes = facilities ? &facilities->notes : nullptr;
    wellness = facilities ? &facilities->wellness : nullptr;
}
