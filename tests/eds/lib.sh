# A private calendar data server for tests: its services start by bus activation on a session bus
# of the test's own, with a temporary HOME, and read the calendar and task list written here.
# Set HOME and the XDG folders before the bus starts: the services take the bus's environment.

# True when the calendar data server and a session bus launcher are installed.
eds_available() {
    [ -x /usr/libexec/evolution-source-registry ] && [ -x /usr/libexec/evolution-calendar-factory ] &&
        command -v dbus-run-session >/dev/null && command -v dbus-daemon >/dev/null
}

# Writes the personal calendar and task list (the built-in sources need no set-up) and turns the
# birthdays calendar off, which would start the address-book service. Today's events: an all-day
# "Holiday", "Stand-up" (a daily event whose today's occurrence was moved to 11:00) and "Late
# call" at 23:30 local (a floating time); a "Dentist" tomorrow and a cancelled occurrence of the
# daily event shown nowhere. To-dos: "Buy milk" due today (no time), "Call back" due today at
# 14:00 UTC; a completed and a cancelled one that are not open.
eds_seed() {
    local today yesterday tomorrow cal tasks
    today=$(date +%Y%m%d)
    yesterday=$(date -d yesterday +%Y%m%d)
    tomorrow=$(date -d tomorrow +%Y%m%d)
    cal="$XDG_DATA_HOME/evolution/calendar/system"
    tasks="$XDG_DATA_HOME/evolution/tasks/system"
    mkdir -p "$cal" "$tasks" "$XDG_CONFIG_HOME/evolution/sources"
    printf '[Data Source]\nDisplayName=Birthdays & Anniversaries\nEnabled=false\n' \
        >"$XDG_CONFIG_HOME/evolution/sources/birthdays.source"
    cat >"$cal/calendar.ics" <<EOF
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Ridgelark tests//EN
BEGIN:VEVENT
UID:standup@test
DTSTAMP:${yesterday}T080000Z
DTSTART:${yesterday}T093000
DTEND:${yesterday}T094500
RRULE:FREQ=DAILY;COUNT=30
EXDATE:${tomorrow}T093000
SUMMARY:Stand-up
END:VEVENT
BEGIN:VEVENT
UID:standup@test
RECURRENCE-ID:${today}T093000
DTSTAMP:${yesterday}T080000Z
DTSTART:${today}T110000
DTEND:${today}T111500
SUMMARY:Stand-up
END:VEVENT
BEGIN:VEVENT
UID:holiday@test
DTSTAMP:${yesterday}T080000Z
DTSTART;VALUE=DATE:${today}
DTEND;VALUE=DATE:${tomorrow}
SUMMARY:Holiday
END:VEVENT
BEGIN:VEVENT
UID:late@test
DTSTAMP:${yesterday}T080000Z
DTSTART:${today}T233000
DTEND:${today}T234500
SUMMARY:Late call
END:VEVENT
BEGIN:VEVENT
UID:dentist@test
DTSTAMP:${yesterday}T080000Z
DTSTART:${tomorrow}T100000Z
DTEND:${tomorrow}T110000Z
SUMMARY:Dentist
END:VEVENT
END:VCALENDAR
EOF
    cat >"$tasks/tasks.ics" <<EOF
BEGIN:VCALENDAR
VERSION:2.0
PRODID:-//Ridgelark tests//EN
BEGIN:VTODO
UID:milk@test
DTSTAMP:${yesterday}T080000Z
DUE;VALUE=DATE:${today}
SUMMARY:Buy milk
END:VTODO
BEGIN:VTODO
UID:callback@test
DTSTAMP:${yesterday}T080000Z
DUE:${today}T140000Z
SUMMARY:Call back
END:VTODO
BEGIN:VTODO
UID:done@test
DTSTAMP:${yesterday}T080000Z
STATUS:COMPLETED
COMPLETED:${yesterday}T090000Z
SUMMARY:Already done
END:VTODO
BEGIN:VTODO
UID:cancelled@test
DTSTAMP:${yesterday}T080000Z
STATUS:CANCELLED
SUMMARY:Called off
END:VTODO
END:VCALENDAR
EOF
}
