#pragma once
// Applications as the desktop knows them: Desktop Entry files (".desktop"). Reading one gives the
// name and icon it shows under; launching hands it to the desktop's library through the program's
// launcher (Platform/Process/Launcher), which expands the Exec line itself (field codes,
// Terminal=, D-Bus activation, startup notification) without any shell.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <memory>

class Launcher;

struct DesktopEntry {
    bool valid = false;     // a readable application entry; only a valid entry is ever launched
    QString name;           // the Name in the first language that has one; empty when the entry has none
    QString icon;           // the Icon key: a theme icon name or an absolute path
    bool noDisplay = false; // the entry asks not to be listed in menus (it still launches)

    bool operator==(const DesktopEntry&) const = default;
};

class DesktopEntries {
public:
    virtual ~DesktopEntries() = default;

    // Reads the entry at `path`. A file that is no ".desktop" file, does not parse or is no
    // application entry reads as invalid.
    virtual DesktopEntry read(const QString& path) = 0;
    // Launches the entry at `path`; false when it is not a valid ".desktop" entry or the launch
    // failed.
    virtual bool launch(const QString& path) = 0;

    // Whether the path names a Desktop Entry file at all (by its name).
    static bool isDesktopFile(const QString& path) { return path.endsWith(QLatin1String(".desktop")); }
    // The name shown for an entry: its Name, else the file name without ".desktop".
    static QString displayName(const QString& path, const DesktopEntry& entry);
    // The icon of an entry's Icon key: a file for an absolute path, else the icon theme's icon.
    static QIcon icon(const QString& iconKey);
    // Where the applications' entries are: the first "applications" folder of the data folders
    // (most important first, as Environment::systemDataFolders() lists them) that exists; empty
    // when none does.
    static QString applicationsFolder(const QStringList& dataFolders);

    // GIO's desktop entries (GDesktopAppInfo). Names are read in the first of `languages` (most
    // preferred first, as Environment::languages() lists them) that the entry has a Name for;
    // entries are launched through `launcher`.
    static std::unique_ptr<DesktopEntries> system(QStringList languages, std::shared_ptr<Launcher> launcher);
};
