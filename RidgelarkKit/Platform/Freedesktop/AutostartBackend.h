#pragma once
// Launch at login as the desktop keeps it. AutostartBackend is what the login-item service talks
// to; XdgAutostartEntry is the Linux implementation: one autostart entry
// "org.ridgelark.Ridgelark.desktop" in the user's autostart folder.
#include "Platform/Files/StoredFile.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <optional>

enum class AutostartStatus {
    notRegistered, // no entry
    enabled,       // the entry exists and the session starts it
    disabled,      // the entry exists but is switched off (Hidden=true or the GNOME enabled key false)
    invalid,       // something is at the entry's place that cannot be read as a desktop entry
};

class AutostartBackend {
public:
    virtual ~AutostartBackend() = default;
    // Reads the registration from the system at each call; never fails.
    virtual AutostartStatus status() = 0;
    // Each returns false and puts a readable reason into `error` when the system refuses.
    virtual bool registerItem(QString* error) = 0;
    virtual bool unregisterItem(QString* error) = 0;
};

class XdgAutostartEntry : public AutostartBackend {
public:
    static constexpr const char* kEntryName = "org.ridgelark.Ridgelark.desktop";

    // `folder` is the autostart folder (empty: defaultFolder()); `executable` the path of the
    // program the entry starts as the file system spells it (empty: the running program, read
    // when the entry is written).
    explicit XdgAutostartEntry(QString folder = {}, QByteArray executable = {});

    // $XDG_CONFIG_HOME/autostart, or $HOME/.config/autostart when that variable is unset or
    // relative, read from `environment`.
    static QString defaultFolder(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());

    // The value of the Exec key that starts `executable` with no arguments: the path quoted when it
    // holds a reserved character, '"', '`', '$' and '\' escaped inside the quotes, '%' doubled, then
    // escaped as a desktop-entry string value.
    static QString execValue(const QString& executable);

    // Reads the status from the text of an entry.
    static AutostartStatus statusOfEntry(const QByteArray& contents);

    QString entryPath() const { return file_.path(); }
    // The entry's text, or nullopt with the reason in `error` when the program's path cannot be
    // written into a desktop entry (a path that is no valid UTF-8).
    std::optional<QByteArray> entryContents(QString* error = nullptr) const;

    AutostartStatus status() override;
    bool registerItem(QString* error) override;
    bool unregisterItem(QString* error) override;

private:
    QByteArray executable_;
    StoredFile file_;
};
