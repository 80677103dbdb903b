#pragma once
// What the desktop offers for a file the user parked: its type's icon, showing it in the file
// manager, putting it on the clipboard as a file, and handing it to an application of the user's
// choice. Nothing is connected until an action runs.
#include <QDBusConnection>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QDropEvent;
class Launcher;
class QMimeData;

class FileActions {
public:
    virtual ~FileActions() = default;

    // The icon theme's icon for the type of the file at `path` (a folder's icon for a folder; the
    // generic document icon for a missing file or an unknown type).
    virtual QIcon icon(const QString& path) = 0;
    // Shows the file selected in the file manager; when no file manager answers, opens the folder
    // that holds it in the desktop's application for folders (xdg-open).
    virtual void reveal(const QString& path) = 0;
    // Puts the file on the clipboard as a file (pasting it in a file manager copies it).
    virtual void copyToClipboard(const QString& path) = 0;
    // Whether the desktop can offer its application chooser for a file right now.
    virtual bool canOpenWith() = 0;
    // Asks the desktop to let the user choose an application for the file.
    virtual void openWith(const QString& path) = 0;

    // The clipboard and drag form of a file: its URL list and the file managers' copy marker.
    static QMimeData* mimeData(const QString& path);
    // Accepts a drop of files as a copy, or as a link where the source offers no copy, whatever
    // action the source proposes: the program only keeps where the files are, and a source that
    // honours a move would delete them. False, with the drop ignored, when the source offers
    // neither (the program never takes files away from where they are).
    static bool acceptFilesDrop(QDropEvent* event);
    // The icon theme's name for the file's type, and for its generic kind.
    static QString iconName(const QString& path);

    // The file manager over the session bus (ShowItems), the document portal's chooser
    // (OpenFile), the icon theme and the application's clipboard; a folder is opened through
    // `launcher`. `bus` gives the session bus (none: no file manager or portal answers).
    using Bus = std::function<std::optional<QDBusConnection>()>;
    static std::unique_ptr<FileActions> system(std::shared_ptr<Launcher> launcher, Bus bus = {});
};
