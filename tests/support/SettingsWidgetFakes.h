#pragma once
// Registers stand-in definitions for the seven widget kinds whose metadata is fixed by the
// registry itself (weather, sunmoon, events, reminders, audio, window_snapper, sound_meter).
// Kinds whose real definition is already built keep it. Safe to call from every test.
#include "Widgets/Grid/WidgetMetadata.h"

#include <vector>

namespace SettingsWidgetFakes {
// The seven definitions with their fixed metadata and a plain view.
std::vector<WidgetDefinition> fixedKindDefinitions();
void registerFixedKinds();
}
