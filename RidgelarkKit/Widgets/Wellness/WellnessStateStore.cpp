/*
 * Finds each tile's state by instance id in three maps and fills an empty slot on the first
 * request. An eye-care entry pairs its schedule with a wall-clock alarm: a state change of the
 * schedule arms the alarm, and the alarm firing ticks the schedule and arms the alarm again. The
 * schedule's observer holds a raw pointer to its entry, so both the destructor and the pruning
 * clear it before the entry goes.
 */
#include "Widgets/Wellness/WellnessStateStore.h"

#include "Platform/Time/Scheduler.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Platform/Files/UserDefaults.h"
#include "Platform/Time/WallClock.h"
#include "Widgets/Wellness/BreathingWidget.h"
#include "Widgets/Wellness/EyeCareWidget.h"
#include "Widgets/Wellness/HydrationWidget.h"

#include <set>

struct WellnessStateStore::EyeCare {
    std::shared_ptr<EyeCareSchedule> schedule;
    // Armed for the end of the running work period or break.
    std::unique_ptr<WallClockAlarm> alarm;

    // Called after every state change and every firing, so the alarm follows the schedule; with no
    // next change, a pending alarm is cancelled.
    void arm()
    {
        if (const auto at = schedule->nextChange())
            alarm->arm(*at);
        else
            alarm->cancel();
    }
};

WellnessStateStore::WellnessStateStore(UserDefaults& defaults, WallClock& clock, SoundPlayer& sound, Scheduler& scheduler,
                                       QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock), sound_(sound), scheduler_(scheduler)
{
}

WellnessStateStore::~WellnessStateStore()
{
    // A tile that outlives the store keeps its routine, which no longer reaches the store.
    for (auto& [id, entry] : eyeCare_)
        entry->schedule->setStateObserver({});
}

QString WellnessStateStore::hydrationKey(const QUuid& id)
{
    return QStringLiteral("ridgelark.hydration.") + id.toString(QUuid::WithoutBraces);
}

std::shared_ptr<HydrationCounter> WellnessStateStore::hydration(const QUuid& id)
{
    // For an unknown id, operator[] inserts a null pointer, which the check below takes as "not
    // made yet".
    auto& slot = hydration_[id];
    if (!slot) {
        // The clock is read again on every call, so the counter can notice that the day has
        // changed.
        slot = std::make_shared<HydrationCounter>(scheduler_, [this] { return clock_.local(clock_.now()); });
        slot->keepIn(defaults_, hydrationKey(id));
    }
    return slot;
}

std::shared_ptr<EyeCareSchedule> WellnessStateStore::eyeCare(const QUuid& id)
{
    auto& slot = eyeCare_[id];
    if (!slot) {
        slot = std::make_unique<EyeCare>();
        EyeCare* entry = slot.get();
        entry->schedule = std::make_shared<EyeCareSchedule>([this] { return clock_.now(); }, [this] { sound_.alert(); });
        entry->alarm = clock_.makeAlarm();
        entry->schedule->setStateObserver([entry] { entry->arm(); });
        // The entry owns the alarm, so the connection ends with the entry this callback points to.
        connect(entry->alarm.get(), &WallClockAlarm::fired, this, [entry] {
            entry->schedule->tick();
            // Arms here too, so the next alarm does not depend on tick() having run the observer.
            entry->arm();
        });
    }
    return slot->schedule;
}

std::shared_ptr<BreathingMachine> WellnessStateStore::breathing(const QUuid& id)
{
    auto& slot = breathing_[id];
    if (!slot)
        slot = std::make_shared<BreathingMachine>(scheduler_);
    return slot;
}

void WellnessStateStore::keepOnly(const std::set<QUuid>& placed)
{
    const auto prune = [&](auto& map, auto&& dropped) {
        for (auto it = map.begin(); it != map.end();) {
            if (placed.count(it->first)) {
                ++it;
                continue;
            }
            // Runs before the erase, while the entry can still be read; erase then returns the
            // next valid iterator.
            dropped(*it);
            it = map.erase(it);
        }
    };
    prune(hydration_, [this](const auto& entry) { defaults_.removeObject(hydrationKey(entry.first)); });
    // A dropped period ends: its alarm goes with the entry, and a tile still holding the schedule
    // no longer reaches the entry.
    prune(eyeCare_, [](const auto& entry) { entry.second->schedule->setStateObserver({}); });
    prune(breathing_, [](const auto&) {});
}
