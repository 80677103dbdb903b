/*
 * Builds widget definitions from a fixed table and puts them into the process-wide WidgetRegistry.
 * fixedKindDefinitions() makes a fresh list through fake() on each call and registers nothing;
 * registerFixedKinds() walks that list and adds the kinds the registry does not hold yet.
 */
#include "support/SettingsWidgetFakes.h"

#include "Widgets/Grid/WidgetRegistry.h"

#include <QWidget>

namespace {

// Each definition gets exactly one permission and no settings. The texts are read as UTF-8.
WidgetDefinition fake(const char* kind, const char* name, const char* symbol, std::vector<WidgetSize> allowed,
                      WidgetSize defaultSize, RefreshCadence refresh, WidgetPermission permission)
{
    WidgetDefinition d;
    d.metadata.kind = QString::fromUtf8(kind);
    d.metadata.displayName = QString::fromUtf8(name);
    d.metadata.symbol = QString::fromUtf8(symbol);
    d.metadata.allowedSizes = std::move(allowed);
    d.metadata.defaultSize = defaultSize;
    d.metadata.refresh = refresh;
    d.metadata.permissions = {permission};
    d.metadata.hasSettings = false;
    // The view is a bare QWidget that ignores context, size and instance; a non-null parent owns
    // it.
    d.makeView = [](const TileContext&, WidgetSize, const std::optional<WidgetInstance>&, QWidget* parent) {
        return new QWidget(parent);
    };
    return d;
}

} // namespace

namespace SettingsWidgetFakes {

// Each default size is also in its kind's allowed list, which a new row should keep to. Only
// sunmoon refreshes on a timer.
std::vector<WidgetDefinition> fixedKindDefinitions()
{
    using S = WidgetSize;
    using P = WidgetPermission;
    const auto never = RefreshCadence::never();
    return {
        fake("weather", "Weather", "cloud.sun.fill", {S::small, S::tall, S::wide, S::large, S::wideTall}, S::wide, never, P::weather),
        fake("sunmoon", "Sun & Moon", "sun.and.horizon.fill", {S::wide, S::large, S::wideTall}, S::large,
             RefreshCadence::every(30), P::weather),
        fake("events", "Events", "calendar.badge.clock", {S::wide, S::large, S::tall, S::wideTall, S::huge}, S::large, never,
             P::calendar),
        fake("reminders", "Reminders", "checklist", {S::wide, S::large, S::tall, S::wideTall, S::huge}, S::large, never,
             P::reminders),
        fake("audio", "Audio Visualizer", "waveform", {S::wide, S::large}, S::wide, never, P::microphone),
        fake("window_snapper", "Window Snapper", "macwindow.badge.plus", {S::small, S::wide}, S::wide, never, P::accessibility),
        fake("sound_meter", "Sound Meter", "waveform", {S::small, S::wide, S::large}, S::wide, never, P::microphone),
    };
}

void registerFixedKinds()
{
    // Reverse order on purpose: the registry orders by gallery position, not by registration.
    auto list = fixedKindDefinitions();
    // sound_meter is offered first and weather last. The lookup by kind leaves an existing
    // definition alone, so a second call adds nothing.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (!WidgetRegistry::definition(it->metadata.kind))
            WidgetRegistry::registerDefinition(*it);
}

} // namespace SettingsWidgetFakes
