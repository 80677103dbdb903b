#pragma once
// Where the status area says the user clicked the program's status item. A status area that shows
// items over D-Bus calls the item's Activate with the place of the click on the screen; Qt's item
// reports the activation to its owner without that place. The place is read from the call as it
// arrives, just before Qt reports the activation, so that the item's menu can open there: on
// Wayland the program sees the pointer only over its own windows, never over the status area.
#include <QPoint>
#include <optional>

class QDBusMessage;

namespace StatusItemClicks {

// Starts reading the calls that reach the program over D-Bus; once, later calls do nothing.
void watch();

// Notes one call that reached the program: an Activate of a status item carries the place.
void note(const QDBusMessage& call);

// The place (Qt's global coordinates, y down) of the last Activate noted, taken once: until the
// next one arrives, nullopt.
std::optional<QPoint> take();

} // namespace StatusItemClicks
