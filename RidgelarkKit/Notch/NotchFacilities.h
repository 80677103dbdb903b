#pragma once
// Every facility's stores, which a NotchEnvironment keeps and points its tile part at.
#include "Widgets/Calendar/CalendarContext.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Media/MediaContext.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Online/OnlineContext.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/Time/TimeContext.h"
#include "Widgets/Wellness/WellnessContext.h"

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
