#pragma once
// The desktop tiles' stores: the file shelf, the scripts, the clipboard history, the pinned
// applications, the system toggles, what the desktop does with a parked file and other programs'
// windows for the snapper.
#include "Widgets/Kit/TileContext.h"

#include <QStringList>

class ShelfStore;
class ShortcutsStore;
class ClipboardStore;
class PinnedAppsStore;
class QuickTogglesStore;
class FileActions;
class WindowMover;

struct DesktopContext {
    ShelfStore* shelf = nullptr;
    ShortcutsStore* shortcuts = nullptr;
    ClipboardStore* clipboard = nullptr;
    PinnedAppsStore* pinnedApps = nullptr;
    QuickTogglesStore* quickToggles = nullptr;
    FileActions* fileActions = nullptr;
    WindowMover* windowMover = nullptr;
    // The system's data folders, where the launcher's chooser looks for applications.
    QStringList systemDataFolders;
};

inline const DesktopContext& desktopOf(const TileContext& context)
{
    return orNone(context.desktop);
}
