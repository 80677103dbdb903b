#pragma once
// The quick note, the habit list and the task list; each opens when its first tile is built.
#include "Widgets/Kit/TileContext.h"

class NotesStore;
class DailyHabitsStore;
class TaskStore;

struct NotesContext {
    NotesStore* notes = nullptr;
    DailyHabitsStore* dailyHabits = nullptr;
    TaskStore* tasks = nullptr;
};

inline const NotesContext& notesOf(const TileContext& context)
{
    return orNone(context.notes);
}
