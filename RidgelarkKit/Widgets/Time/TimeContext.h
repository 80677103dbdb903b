#pragma once
// The stores of the timer, stopwatch and countdown tiles.
#include "Widgets/Kit/TileContext.h"

class TimerStore;
class StopwatchStore;
class CountdownStore;

struct TimeContext {
    TimerStore* timer = nullptr;
    StopwatchStore* stopwatch = nullptr;
    CountdownStore* countdown = nullptr;
};

inline const TimeContext& timeOf(const TileContext& context)
{
    return orNone(context.time);
}
