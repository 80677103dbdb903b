#pragma once
// The shared stores the panel's own views read: everything a tile may read, and the panel's view
// model. Tiles receive only the AppEnvironment part.
#include "Widgets/AppEnvironment.h"

class NotchViewModel;
class UpdateService;

struct NotchEnvironment : AppEnvironment {
    NotchViewModel* viewModel = nullptr;
    // The software update, for the settings page's update card.
    UpdateService* updateService = nullptr;
};
