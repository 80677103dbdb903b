#pragma once
#include <QProcessEnvironment>
#include <QString>

// Where the program keeps its files: the folder "Ridgelark" in the user's data folder
// ($XDG_DATA_HOME, default ~/.local/share). Without one, a private per-user folder under the
// temporary directory (mode 0700, owned by the user) takes its place. The variables named here
// (and TMPDIR) are read from `environment`, the process's own unless a caller hands in another.
namespace AppPaths {
using Environment = QProcessEnvironment;
inline Environment processEnvironment() { return QProcessEnvironment::systemEnvironment(); }

// The file `name` in the application folder; the folder is created when missing (errors ignored,
// so a caller's own read or write then fails and is handled there).
QString appSupportFile(const QString& name, const Environment& environment = processEnvironment());
// The application folder itself (created when missing, unless `create` is false).
QString appSupportFolder(bool create = true, const Environment& environment = processEnvironment());
// The user's data folder, or an empty string when the environment names none.
QString applicationSupportDirectory(const Environment& environment = processEnvironment());
// Whether `path` is a directory owned by this user that nobody else can reach. A link counts as
// the directory it points to only with Links::follow. A directory of this user that others can
// reach is made private (mode 0700) with Others::shutOut, and refused with Others::refuse.
enum class Links { follow, refuse };
enum class Others { shutOut, refuse };
bool isPrivateFolder(const QString& path, Links links, Others others);
// A folder under the temporary directory that only this user can reach: "ridgelark-<uid>" when it
// is a real directory owned by the user (its mode is tightened to 0700), else a fresh unique one.
QString privateTemporaryFolder(const Environment& environment = processEnvironment());
// The folder for this session's sockets and locks: $XDG_RUNTIME_DIR when it is an absolute path to
// a directory of this user that nobody else can reach, else privateTemporaryFolder().
QString runtimeFolder(const Environment& environment = processEnvironment());
// The program's configuration folder: "Ridgelark" in $XDG_CONFIG_HOME (default ~/.config). It
// holds the lock that keeps a profile to one running copy.
QString configurationFolder(const Environment& environment = processEnvironment());
// What tells one profile from another: the configuration folder and the data folder in use.
QString profileKey(const Environment& environment = processEnvironment());
}
