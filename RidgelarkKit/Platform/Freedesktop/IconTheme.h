#pragma once
// The desktop's icon theme for file and application icons. On a desktop Qt follows the theme the
// desktop names; without one (and on the offscreen platform) the common theme the desktop
// packages install is used, found in the XDG data folders.
#include <QIcon>
#include <QString>

namespace IconTheme {
// The theme's icon called `name`, or a null icon.
QIcon icon(const QString& name);
}
