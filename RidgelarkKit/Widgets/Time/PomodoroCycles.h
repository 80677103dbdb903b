#pragma once
// The pomodoro tiles' cycles, kept per tile instance for the life of the process: the panel lets
// go of the tiles of pages it does not show (after a minute closed, or when the grid is built
// again), and a running focus phase, its end date and the phases done must not end with them.
// A cycle keeps its own step timer, so a phase ends and sounds while no tile shows it. Entries of
// instances that leave the grid are dropped.
#include <QObject>
#include <QUuid>
#include <map>
#include <memory>
#include <set>

class PomodoroCycle;
class SoundPlayer;
class WallClock;
struct WidgetInstance;

class PomodoroCycles : public QObject {
    Q_OBJECT
public:
    // The clock must outlive the store; `sound` may be null.
    PomodoroCycles(WallClock& clock, SoundPlayer* sound, QObject* parent = nullptr);
    ~PomodoroCycles() override;

    // The instance's cycle, made on first use with the instance's options; a later call hands the
    // same cycle, given the instance as it is now (its lengths apply as an edit of the options
    // would). A tile holds on to what it was given, so an entry dropped while its tile is still on
    // screen lives until the tile goes.
    std::shared_ptr<PomodoroCycle> cycle(const WidgetInstance& instance);

    // Drops the cycles of instances that are not `placed`: a running phase ends.
    void keepOnly(const std::set<QUuid>& placed);

private:
    WallClock& clock_;
    SoundPlayer* sound_;
    std::map<QUuid, std::shared_ptr<PomodoroCycle>> cycles_;
};
