#pragma once
// The user's trash as desktops share it: trashed files in
// "files/", one "<name>.trashinfo" each in "info/", and "expunged/" where files go on their way
// out, so an interrupted emptying never leaves a file without knowing it was being removed.
#include <QString>

namespace Trash {
// The home trash: $XDG_DATA_HOME/Trash (~/.local/share/Trash).
QString homeTrash();
// Removes everything in the trash at `root`, whatever bytes its names hold. Symbolic links are
// removed, never followed, also where one stands in place of files/, info/ or expunged/: nothing
// outside the trash is ever removed. Returns true when files/, info/ and expunged/ are empty
// afterwards (also when the trash does not exist); false with the reason in `error` when
// anything stayed.
bool empty(const QString& root, QString* error = nullptr);
}
