#pragma once
// The shared stores the panel's own views read: everything a tile may read, and the panel's view
// model. Tiles receive only the TileContext part.
#include "Widgets/Kit/TileContext.h"

#include <memory>

class NotchViewModel;
class SaveHealth;
class UpdateService;
struct NotchFacilities;

struct NotchEnvironment : TileContext {
    NotchViewModel* viewModel = nullptr;
    // The software update, for the settings page's update card.
    UpdateService* updateService = nullptr;
    // Whether the program's files can be written, for the header's line when they cannot.
    SaveHealth* saveHealth = nullptr;

    // Keeps `stores` and points the tile part at them. Every copy of this environment shares them,
    // so the tile contexts taken from any copy stay valid while one copy lives.
    void setFacilities(std::shared_ptr<const NotchFacilities> stores);

    std::shared_ptr<const NotchFacilities> facilities;
};
