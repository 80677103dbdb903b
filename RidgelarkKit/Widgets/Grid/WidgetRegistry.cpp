/*
 * Keeps the widget definitions in an array of slots, one per row of a constant table, so the
 * table's order is also the order of lookup and listing. The first call that needs a definition
 * builds the registry by running the source of each row; later calls reuse it and can fill slots
 * that are still empty. Start-up and run-time additions pass through the same checks under one
 * mutex. Kind names and positions come straight from the table and need neither the mutex nor a
 * built registry.
 */
#include "Widgets/Grid/WidgetRegistry.h"

#include "Platform/Core/Log.h"
#include "Widgets/Time/AnalogClockWidget.h"
#include "Widgets/Media/AudioVisualizerWidget.h"
#include "Widgets/Desktop/AppLauncherWidget.h"
#include "Widgets/System/BatteryHealthWidget.h"
#include "Widgets/System/BatteryWidget.h"
#include "Widgets/Wellness/BreathingWidget.h"
#include "Widgets/Tools/CalculatorWidget.h"
#include "Widgets/Calendar/CalendarEventsWidget.h"
#include "Widgets/Calendar/CalendarWidget.h"
#include "Widgets/Desktop/ClipboardWidget.h"
#include "Widgets/Time/ClockWidget.h"
#include "Widgets/Time/CountdownWidget.h"
#include "Widgets/Online/CryptoWidget.h"
#include "Widgets/Online/CurrencyWidget.h"
#include "Widgets/Notes/DailyHabitsWidget.h"
#include "Widgets/Time/DayProgressWidget.h"
#include "Widgets/Tools/DiceRollerWidget.h"
#include "Widgets/System/DiskWidget.h"
#include "Widgets/Wellness/EyeCareWidget.h"
#include "Widgets/Desktop/FileShelfWidget.h"
#include "Widgets/Online/GitHubStatusWidget.h"
#include "Widgets/Wellness/HydrationWidget.h"
#include "Widgets/Media/MediaWidget.h"
#include "Widgets/System/NetworkWidget.h"
#include "Widgets/Tools/PasswordGeneratorWidget.h"
#include "Widgets/Time/PomodoroWidget.h"
#include "Widgets/Notes/QuickNoteWidget.h"
#include "Widgets/Desktop/QuickTogglesWidget.h"
#include "Widgets/Calendar/RemindersWidget.h"
#include "Widgets/Media/CameraMirrorWidget.h"
#include "Widgets/Desktop/ShortcutsWidget.h"
#include "Widgets/Media/SoundMeterWidget.h"
#include "Widgets/Online/StocksWidget.h"
#include "Widgets/Time/StopwatchWidget.h"
#include "Widgets/Online/SunMoonWidget.h"
#include "Widgets/System/SystemInfoWidget.h"
#include "Widgets/System/SystemWidget.h"
#include "Widgets/Notes/TaskChecklistWidget.h"
#include "Widgets/System/TemperatureWidget.h"
#include "Widgets/Time/TimerWidget.h"
#include "Widgets/Tools/UnitConverterWidget.h"
#include "Widgets/System/UsageGraphWidget.h"
#include "Widgets/Desktop/WindowSnapperWidget.h"
#include "Widgets/Online/WeatherWidget.h"
#include "Widgets/Time/WorldClockWidget.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace {

using DefinitionSource = WidgetDefinition (*)();

// The kind stands beside its source so that names and positions can be read without running the
// source, and so that the definition it returns can be checked against its row.
struct GalleryRow {
    const char* kind;
    DefinitionSource source; // nullptr while the kind is not built
};

// The gallery, in display order. A widget source puts its definition into its kind's row, for
// example `{"clock", [] { return ClockWidget::definition(); }},` (with its header included above).
const GalleryRow kGallery[] = {
    {"clock", [] { return ClockWidget::definition(); }},
    {"analogclock", [] { return AnalogClockWidget::definition(); }},
    {"worldclock", [] { return WorldClockWidget::definition(); }},
    {"day_progress", [] { return DayProgressWidget::definition(); }},
    {"weather", [] { return WeatherWidget::definition(); }},
    {"sunmoon", [] { return SunMoonWidget::definition(); }},
    {"media", [] { return MediaWidget::definition(); }},
    {"battery", [] { return BatteryWidget::definition(); }},
    {"batteryhealth", [] { return BatteryHealthWidget::definition(); }},
    {"system", [] { return SystemWidget::definition(); }},
    {"usagegraph", [] { return UsageGraphWidget::definition(); }},
    {"sysinfo", [] { return SystemInfoWidget::definition(); }},
    {"temperature", [] { return TemperatureWidget::definition(); }},
    {"network", [] { return NetworkWidget::definition(); }},
    {"disk", [] { return DiskWidget::definition(); }},
    {"calendar", [] { return CalendarWidget::definition(); }},
    {"events", [] { return CalendarEventsWidget::definition(); }},
    {"reminders", [] { return RemindersWidget::definition(); }},
    {"stocks", [] { return StocksWidget::definition(); }},
    {"crypto", [] { return CryptoWidget::definition(); }},
    {"currency", [] { return CurrencyWidget::definition(); }},
    {"clipboard", [] { return ClipboardWidget::definition(); }},
    {"audio", [] { return AudioVisualizerWidget::definition(); }},
    {"launcher", [] { return AppLauncherWidget::definition(); }},
    {"shelf", [] { return FileShelfWidget::definition(); }},
    {"shortcuts", [] { return ShortcutsWidget::definition(); }},
    {"timer", [] { return TimerWidget::definition(); }},
    {"stopwatch", [] { return StopwatchWidget::definition(); }},
    {"countdown", [] { return CountdownWidget::definition(); }},
    {"daily_habits", [] { return DailyHabitsWidget::definition(); }},
    {"note", [] { return QuickNoteWidget::definition(); }},
    {"password_generator", [] { return PasswordGeneratorWidget::definition(); }},
    {"calculator", [] { return CalculatorWidget::definition(); }},
    {"pomodoro", [] { return PomodoroWidget::definition(); }},
    {"quicktoggles", [] { return QuickTogglesWidget::definition(); }},
    {"window_snapper", [] { return WindowSnapperWidget::definition(); }},
    {"task_checklist", [] { return TaskChecklistWidget::definition(); }},
    {"breathing", [] { return BreathingWidget::definition(); }},
    {"eye_care", [] { return EyeCareWidget::definition(); }},
    {"hydration", [] { return HydrationWidget::definition(); }},
    {"mirror", [] { return CameraMirrorWidget::definition(); }},
    {"sound_meter", [] { return SoundMeterWidget::definition(); }},
    {"dice", [] { return DiceRollerWidget::definition(); }},
    {"unit_converter", [] { return UnitConverterWidget::definition(); }},
    {"github", [] { return GitHubStatusWidget::definition(); }},
};

// Taken from the table itself, so the slot array grows with each added row.
constexpr size_t kGallerySize = std::size(kGallery);

const Logger& registryLog()
{
    static const Logger log(QStringLiteral("Widgets"));
    return log;
}

// Maps a kind to its row index, for example "clock" to 0 and "weather" to 4. The table is constant
// once built, so it is read without the registry's mutex. Each kind must appear in one row only,
// since a second insert would replace the first index.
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

// The mutex guards the slots. A slot goes from empty to filled once and is never replaced or
// cleared, which is what lets definition() hand out bare pointers.
struct Registry {
    std::mutex mutex;
    std::array<std::unique_ptr<const WidgetDefinition>, kGallerySize> entries;
};

// Checks and stores one definition; the caller holds the mutex.
bool addLocked(Registry& r, WidgetDefinition definition)
{
    const QString kind = definition.metadata.kind;
    // The default of −1 matters: a plain value() would give 0 for an unknown kind, which is the
    // position of "clock".
    const int position = positions().value(kind, -1);
    // An empty reason means accepted. The position is tested first because the next test uses it
    // as an index; an empty list of allowed sizes fails the last test, whatever the default size
    // is.
    QString reason;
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
    // The definition moves to its own heap object, so its address does not depend on the array and
    // stays the same for callers.
    r.entries[size_t(position)] = std::make_unique<const WidgetDefinition>(std::move(definition));
    return true;
}

// The static initialiser runs once, even when several threads arrive together; the others wait
// until all rows are handled. The object is never deleted, so its definitions can still be read
// while other statics are destroyed at exit.
Registry& registry()
{
    static Registry* instance = [] {
        auto* r = new Registry;
        // No other thread can reach the new object yet; the lock meets the condition addLocked()
        // sets for its caller.
        std::lock_guard lock(r->mutex);
        for (const GalleryRow& row : kGallery) {
            if (!row.source)
                continue;
            // Runs inside the static initialiser with the mutex held, so a source must not call
            // back into registry lookups that need the built table.
            WidgetDefinition definition = row.source();
            // Without this test a "clock" row returning the kind "weather" would fill slot 4, and
            // the real weather row would then be refused as already registered.
            if (definition.metadata.kind != QLatin1String(row.kind)) {
                registryLog().error(QStringLiteral("Widget row \"%1\" holds the kind \"%2\"")
                                        .arg(QLatin1String(row.kind), definition.metadata.kind));
                continue;
            }
            // The result can be ignored: a refusal is logged there, leaves the slot empty and does
            // not stop the remaining rows.
            addLocked(*r, std::move(definition));
        }
        return r;
    }();
    return *instance;
}

} // namespace

// Reads only the table, so asking for the names builds no definition, and rows without a source
// are included.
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

// Returns copies made under the lock, so the caller can go through them freely. Empty slots are
// skipped, so an index in this list can differ from galleryPosition().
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

const WidgetDefinition* WidgetRegistry::definition(const QString& kind)
{
    // An unknown kind is turned away here, before the registry is built or locked.
    const int position = galleryPosition(kind);
    if (position < 0)
        return nullptr;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // An empty slot gives nullptr, the same answer as for an unknown kind.
    return r.entries[size_t(position)].get();
}

// Calling registry() first means the table's own rows take their slots before this definition is
// tried, so it can only fill a slot they left empty.
bool WidgetRegistry::registerDefinition(WidgetDefinition definition)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return addLocked(r, std::move(definition));
}
