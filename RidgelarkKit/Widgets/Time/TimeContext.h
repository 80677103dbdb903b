#pragma once
// The stores of the timer, stopwatch, countdown and pomodoro tiles.
#include "Widgets/Kit/TileContext.h"

class TimerStore;
class StopwatchStore;
class CountdownStore;
class PomodoroCycles;

struct TimeContext {
    TimerStore* timer = nullptr;
    StopwatchStore* stopwatch = nullptr;
    CountdownStore* countdown = nullptr;
    PomodoroCycles* pomodoros = nullptr;
};

inline const TimeContext& timeOf(const TileContext& context)
{
    return orNone(context.time);
}
