/*
 * Keeps one slot per gallery row for a widget definition and looks definitions up by kind. The
 * static table fixes the kinds and their order; a hash turns a kind into its row index, which is
 * also its slot in the registry's array. The first use of the registry fills slots from the rows
 * that have a source, and later registrations can fill slots still empty, both through the same
 * checks. A filled slot is never cleared or replaced, so a pointer to a definition stays valid
 * after the mutex is released.
 */
#include "Widgets/WidgetRegistry.h"

#include "Platform/Log.h"
#include "Widgets/AnalogClockWidget.h"
#include "Widgets/ClockWidget.h"
#include "Widgets/DiskWidget.h"
#include "Widgets/GitHubStatusWidget.h"
#include "Widgets/NetworkWidget.h"
#include "Widgets/SunMoonWidget.h"
#include "Widgets/SystemInfoWidget.h"
#include "Widgets/SystemWidget.h"
#include "Widgets/UsageGraphWidget.h"
#include "Widgets/WeatherWidget.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace {

using DefinitionSource = WidgetDefinition (*)();

// A row without a source still has a position and is listed among the gallery kinds; only its
// registry slot stays empty.
struct GalleryRow {
    const char* kind;
    DefinitionSource source; // nullptr while the kind is not built
};

// The gallery, in display order. A widget source puts its definition into its kind's row, for
// example `{"clock", [] { return ClockWidget::definition(); }},` (with its header included above).
const GalleryRow kGallery[] = {
    {"clock", [] { return ClockWidget::definition(); }},
    {"analogclock", [] { return AnalogClockWidget::definition(); }},
    {"worldclock", nullptr},
    {"day_progress", nullptr},
    {"weather", [] { return WeatherWidget::definition(); }},
    {"sunmoon", [] { return SunMoonWidget::definition(); }},
    {"media", nullptr},
    {"battery", nullptr},
    {"batteryhealth", nullptr},
    {"system", [] { return SystemWidget::definition(); }},
    {"usagegraph", [] { return UsageGraphWidget::definition(); }},
    {"sysinfo", [] { return SystemInfoWidget::definition(); }},
    {"temperature", nullptr},
    {"network", [] { return NetworkWidget::definition(); }},
    {"disk", [] { return DiskWidget::definition(); }},
    {"calendar", nullptr},
    {"events", nullptr},
    {"reminders", nullptr},
    {"stocks", nullptr},
    {"crypto", nullptr},
    {"currency", nullptr},
    {"clipboard", nullptr},
    {"audio", nullptr},
    {"launcher", nullptr},
    {"shelf", nullptr},
    {"shortcuts", nullptr},
    {"timer", nullptr},
    {"stopwatch", nullptr},
    {"countdown", nullptr},
    {"daily_habits", nullptr},
    {"note", nullptr},
    {"password_generator", nullptr},
    {"calculator", nullptr},
    {"pomodoro", nullptr},
    {"quicktoggles", nullptr},
    {"window_snapper", nullptr},
    {"task_checklist", nullptr},
    {"breathing", nullptr},
    {"eye_care", nullptr},
    {"hydration", nullptr},
    {"mirror", nullptr},
    {"sound_meter", nullptr},
    {"dice", nullptr},
    {"unit_converter", nullptr},
    {"github", [] { return GitHubStatusWidget::definition(); }},
};

// Sizes the registry's array, so a new row gets its slot without any other change.
constexpr size_t kGallerySize = std::size(kGallery);

const Logger& registryLog()
{
    static const Logger log(QStringLiteral("Widgets"));
    return log;
}

// Maps a kind to its row index, for example "clock" to 0 and "weather" to 4. It reads only the
// table and not the registry, so addLocked can call it while registry() is still initialising.
const QHash<QString, int>& positions()
{
    static const QHash<QString, int> table = [] {
        QHash<QString, int> t;
        for (size_t k = 0; k < kGallerySize; ++k)
            t.insert(QString::fromLatin1(kGallery[k].kind), int(k));
        return t;
    }();
    return table;
}

// The mutex guards the entries; a null entry means a known kind with nothing registered.
struct Registry {
    std::mutex mutex;
    std::array<std::unique_ptr<const WidgetDefinition>, kGallerySize> entries;
};

// Checks and stores one definition; the caller holds the mutex.
bool addLocked(Registry& r, WidgetDefinition definition)
{
    const QString kind = definition.metadata.kind;
    const int position = positions().value(kind, -1);
    QString reason;
    // This test has to come first, because the next one uses the position as an array index.
    if (position < 0)
        reason = QStringLiteral("is not a gallery kind");
    else if (r.entries[size_t(position)])
        reason = QStringLiteral("is already registered");
    else if (!definition.makeView)
        reason = QStringLiteral("has no view");
    else if (std::find(definition.metadata.allowedSizes.begin(), definition.metadata.allowedSizes.end(),
                       definition.metadata.defaultSize)
             == definition.metadata.allowedSizes.end())
        reason = QStringLiteral("has a default size it does not allow");
    if (!reason.isEmpty()) {
        registryLog().error(QStringLiteral("Widget kind \"%1\" not registered: it %2").arg(kind, reason));
        return false;
    }
    r.entries[size_t(position)] = std::make_unique<const WidgetDefinition>(std::move(definition));
    return true;
}

// Builds the registry on first use. The object is never deleted, so pointers into it hold until
// the process ends.
Registry& registry()
{
    static Registry* instance = [] {
        auto* r = new Registry;
        // No other thread can reach the new object yet; the lock keeps addLocked's rule that its
        // caller holds the mutex.
        std::lock_guard lock(r->mutex);
        for (const GalleryRow& row : kGallery) {
            if (!row.source)
                continue;
            // Runs inside the static's initialiser with the mutex held, so a source must not call
            // back into the registry.
            WidgetDefinition definition = row.source();
            // addLocked goes by the definition's own kind alone. Without this check, a "disk" row
            // returning the kind "network" would take the slot of "network", and the proper row
            // would then be refused.
            if (definition.metadata.kind != QLatin1String(row.kind)) {
                registryLog().error(QStringLiteral("Widget row \"%1\" holds the kind \"%2\"")
                                        .arg(QLatin1String(row.kind), definition.metadata.kind));
                continue;
            }
            // The result can be ignored: a refusal is already logged, its slot is left as it was
            // and the remaining rows still load.
            addLocked(*r, std::move(definition));
        }
        return r;
    }();
    return *instance;
}

} // namespace

const std::vector<QString>& WidgetRegistry::galleryKinds()
{
    static const std::vector<QString> kinds = [] {
        std::vector<QString> list;
        for (const GalleryRow& row : kGallery)
            list.push_back(QString::fromLatin1(row.kind));
        return list;
    }();
    return kinds;
}

int WidgetRegistry::galleryPosition(const QString& kind)
{
    return positions().value(kind, -1);
}

// Returns copies in display order and leaves out empty slots, so an index in this list is not a
// gallery position: if only "clock", "analogclock" and "weather" of the first five rows are
// filled, "weather" has index 2 here but position 4.
std::vector<WidgetDefinition> WidgetRegistry::definitions()
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    std::vector<WidgetDefinition> list;
    for (const auto& slot : r.entries)
        if (slot)
            list.push_back(*slot);
    return list;
}

// Null means either an unknown kind or a known one with an empty slot; galleryPosition tells the
// two apart.
const WidgetDefinition* WidgetRegistry::definition(const QString& kind)
{
    const int position = galleryPosition(kind);
    if (position < 0)
        return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.entries[size_t(position)].get();
}

bool WidgetRegistry::registerDefinition(WidgetDefinition definition)
{
    // Fetching the registry first loads the table's own definitions, so a later registration of a
    // kind already filled there is refused and returns false.
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return addLocked(r, std::move(definition));
}
