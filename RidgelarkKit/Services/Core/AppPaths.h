#pragma once
#include "Platform/Process/Environment.h"

#include <QString>
#include <QStringList>

// Where the program keeps its files: the folder "Ridgelark" in the user's data folder
// ($XDG_DATA_HOME, default ~/.local/share). Without one, a private per-user folder under the
// temporary directory (mode 0700, owned by the user) takes its place. The variables named here
// (and TMPDIR) are read from `environment`: the one the program started with
// (PlatformServices::environment) or a test's.
namespace AppPaths {
// The file `name` in the application folder; the folder is created when missing (errors ignored,
// so a caller's own read or write then fails and is handled there).
QString appSupportFile(const QString& name, const Environment& environment);
// The application folder itself (created when missing, unless `create` is false).
QString appSupportFolder(bool create, const Environment& environment);
// The user's data folder, or an empty string when the environment names none.
QString applicationSupportDirectory(const Environment& environment);
// A folder under the temporary directory that only this user can reach (see
// FileSteps::privateTemporaryFolder).
QString privateTemporaryFolder(const Environment& environment);
// The folder for this session's sockets and locks: $XDG_RUNTIME_DIR when it is an absolute path to
// a directory of this user that nobody else can reach, else privateTemporaryFolder().
QString runtimeFolder(const Environment& environment);
// The program's configuration folder: "Ridgelark" in $XDG_CONFIG_HOME (default ~/.config). It
// holds the lock that keeps a profile to one running copy.
QString configurationFolder(const Environment& environment);
// The folders one running copy keeps to itself: the configuration folder and the application
// folder (made when missing, so that they can be locked).
QStringList profileFolders(const Environment& environment);
}
