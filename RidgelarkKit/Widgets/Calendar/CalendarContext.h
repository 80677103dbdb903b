#pragma once
// Today's events and the open to-dos of the desktop's calendar store.
#include "Widgets/Kit/TileContext.h"

class CalendarEventsStore;
class RemindersStore;

struct CalendarContext {
    CalendarEventsStore* calendarEvents = nullptr;
    RemindersStore* reminders = nullptr;
};

inline const CalendarContext& calendarOf(const TileContext& context)
{
    return orNone(context.calendar);
}
