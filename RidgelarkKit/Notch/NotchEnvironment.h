#pragma once
// The shared stores the panel's own views read: everything a tile may read, and the panel's view
// model. Tiles receive only the AppEnvironment part.
#include "Widgets/AppEnvironment.h"

class NotchViewModel;

struct NotchEnvironment : AppEnvironment {
    NotchViewModel* viewModel = nullptr;
};
