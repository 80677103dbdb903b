#pragma once
// Every facility's stores, which a NotchEnvironment keeps and points its tile part at.
#include "Widgets/CalendarContext.h"
#include "Widgets/DesktopContext.h"
#include "Widgets/MediaContext.h"
#include "Widgets/NotesContext.h"
#include "Widgets/OnlineContext.h"
#include "Widgets/SystemContext.h"
#include "Widgets/TimeContext.h"
#include "Widgets/WellnessContext.h"

struct NotchFacilities {
    TimeContext time;
    CalendarContext calendar;
    SystemContext system;
    DesktopContext desktop;
    MediaContext media;
    OnlineContext online;
    NotesContext notes;
    WellnessContext wellness;
};
