#pragma once
// The process environment as a value. The program reads the real one once (process(), called
// where the program starts) and hands it on through PlatformServices; nothing else reads the
// variables itself. A test builds one from the variables it names, e.g. rooted in a temporary
// folder, and leaves the process environment alone.
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class Environment {
public:
    // No variable set.
    Environment() = default;

    // The variables this process started with.
    static Environment process();

    // The variable's value; empty when it is not set.
    QString value(const QString& name) const { return variables_.value(name); }
    void insert(const QString& name, const QString& value) { variables_.insert(name, value); }
    // Every variable, as a child process takes them.
    const QProcessEnvironment& variables() const { return variables_; }

    // The temporary folder as QDir::tempPath() finds it: $TMPDIR, else /tmp (absolute and clean).
    QString temporaryFolder() const;
    // The languages for messages, most preferred first, as GLib lists them: $LANGUAGE (a list
    // separated by ':'), else $LC_ALL, $LC_MESSAGES or $LANG; each with its less specific variants
    // after it ("de_DE.UTF-8", "de_DE", "de.UTF-8", "de"), and "C" last.
    QStringList languages() const;
    // The system's data folders, most important first, as the XDG base directories name them:
    // $XDG_DATA_DIRS (a list separated by ':', relative entries left out), else /usr/local/share
    // and /usr/share.
    QStringList systemDataFolders() const;

private:
    QProcessEnvironment variables_;
};
