#pragma once
// What the hydration, eye-care and breathing tiles hold, kept per tile instance for the life of
// the process: the panel builds its tiles again every time it opens, and a day's glasses, a
// running eye-care period or a breathing exercise must not end when it collapses. The glasses
// are also kept per day in the user defaults, so a restart keeps today's count. A running
// eye-care period keeps its own alarm, so the break and its sound come while the panel is closed.
// Entries of instances that leave the grid are dropped (the owner hands over the grid's
// instances whenever its layout changes).
#include <QObject>
#include <QUuid>
#include <map>
#include <memory>
#include <set>

class BreathingMachine;
class EyeCareSchedule;
class HydrationCounter;
class Scheduler;
class SoundPlayer;
class UserDefaults;
class WallClock;
class WallClockAlarm;

class WellnessStateStore : public QObject {
    Q_OBJECT
public:
    // Everything given must outlive the store.
    WellnessStateStore(UserDefaults& defaults, WallClock& clock, SoundPlayer& sound, Scheduler& scheduler,
                       QObject* parent = nullptr);
    ~WellnessStateStore() override;

    // The instance's state, made on first use. A tile holds on to what it was given, so an entry
    // dropped while its tile is still on screen stays alive until the tile goes.
    std::shared_ptr<HydrationCounter> hydration(const QUuid& id);
    std::shared_ptr<EyeCareSchedule> eyeCare(const QUuid& id);
    std::shared_ptr<BreathingMachine> breathing(const QUuid& id);

    // Drops the entries of instances that are not `placed` (the grid's, after its layout
    // changed): a day's glasses are forgotten, a running period ends.
    void keepOnly(const std::set<QUuid>& placed);

    // The key under which an instance's glasses of the day are saved.
    static QString hydrationKey(const QUuid& id);

private:
    struct EyeCare;

    UserDefaults& defaults_;
    WallClock& clock_;
    SoundPlayer& sound_;
    Scheduler& scheduler_;
    std::map<QUuid, std::shared_ptr<HydrationCounter>> hydration_;
    std::map<QUuid, std::unique_ptr<EyeCare>> eyeCare_;
    std::map<QUuid, std::shared_ptr<BreathingMachine>> breathing_;
};
