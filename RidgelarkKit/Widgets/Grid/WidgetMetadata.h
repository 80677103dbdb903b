#pragma once
// How a widget kind presents itself to the framework: its description and the functions that
// build its tile view and, for a few kinds, its settings view.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Kit/WidgetInstance.h"
#include "Widgets/Kit/WidgetSize.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

// System access a kind depends on; descriptive only (each widget asks for access itself).
enum class WidgetPermission { calendar, reminders, weather, microphone, accessibility };
QString toString(WidgetPermission permission);

// How often a kind's content changes; descriptive only (refreshing follows the shared tick).
struct RefreshCadence {
    std::optional<double> seconds; // nullopt: never

    static RefreshCadence every(double s) { return RefreshCadence{s}; }
    static RefreshCadence never() { return RefreshCadence{}; }
    bool isNever() const { return !seconds.has_value(); }
    bool operator==(const RefreshCadence&) const = default;
};

struct WidgetMetadata {
    QString kind;                      // lower case, unique in the registry; stored in each instance
    QString displayName;               // shown in the gallery
    QString symbol;                    // symbol image name, e.g. "cloud.sun.fill"
    std::vector<WidgetSize> allowedSizes;
    WidgetSize defaultSize = WidgetSize::small; // one of allowedSizes
    RefreshCadence refresh;
    std::vector<WidgetPermission> permissions;
    bool hasSettings = false;          // the tile menu offers the settings side only when set

    bool operator==(const WidgetMetadata&) const = default;
};

struct WidgetDefinition {
    // Builds the kind's tile view for `size`, on the main thread. Without an instance (a gallery
    // preview) the view uses the defaults of its per-instance settings and starts no capture,
    // network load or permission request.
    using MakeView = std::function<QWidget*(const TileContext& env, WidgetSize size,
                                            const std::optional<WidgetInstance>& instance, QWidget* parent)>;
    // Builds the kind's settings view over a copy of the tile's instance; the view hands each
    // edited instance to `commit`, which writes it back to the grid store (and saves it).
    using Commit = std::function<void(const WidgetInstance&)>;
    using MakeSettingsView = std::function<QWidget*(const TileContext& env, WidgetInstance instance,
                                                    Commit commit, QWidget* parent)>;

    WidgetMetadata metadata;
    MakeView makeView;
    MakeSettingsView makeSettingsView; // empty for kinds without a settings side

    bool hasSettingsView() const { return static_cast<bool>(makeSettingsView); }
};

// The makeView of a kind whose view is built as View(env, size, instance, parent).
template <typename View>
WidgetDefinition::MakeView makeViewOf()
{
    return [](const TileContext& env, WidgetSize size, const std::optional<WidgetInstance>& instance,
              QWidget* parent) -> QWidget* { return new View(env, size, instance, parent); };
}

// The makeSettingsView of a kind whose settings view is built as View(env, instance, commit, parent).
template <typename View>
WidgetDefinition::MakeSettingsView makeSettingsViewOf()
{
    return [](const TileContext& env, WidgetInstance instance, WidgetDefinition::Commit commit,
              QWidget* parent) -> QWidget* { return new View(env, std::move(instance), std::move(commit), parent); };
}
