/*
 * Starts the program at login by keeping a desktop entry in the autostart folder, and reads that
 * entry back to tell its state. registerItem() builds the text with entryContents() and writes it
 * through file_; unregisterItem() removes it. Both call status() first, because it renews file_
 * and marks an entry that can't be understood, which is then moved aside instead of being
 * overwritten or deleted. The state lives in the file alone, so nothing here caches whether the
 * item is on.
 */
#include "Platform/Freedesktop/AutostartBackend.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <climits>
#include <unistd.h>

namespace {

const Logger& loginLog()
{
    static const Logger log(QStringLiteral("LoginItem"));
    return log;
}

// Characters that make an Exec argument need quotes.
bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// The escapes of a desktop-entry string value.
QString escapeStringValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The running program's path as the file system spells it (the text form Qt offers loses the
// bytes of a name that is no valid UTF-8).
QByteArray runningProgram()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
    // readlink() adds no terminator and cuts a long path without an error. A completely filled
    // buffer may therefore be a cut path and goes to the fallback.
    if (n > 0 && size_t(n) < sizeof buffer)
        return QByteArray(buffer, n);
    return QFile::encodeName(QCoreApplication::applicationFilePath());
}

// Text that is neither true nor false matches neither helper. statusOfEntry() then keeps the entry
// on, so only a clear "Hidden=true" or "enabled=false" turns it off.
bool isFalse(const QString& v) { return v == QLatin1String("false") || v == QLatin1String("0"); }
bool isTrue(const QString& v) { return v == QLatin1String("true") || v == QLatin1String("1"); }

} // namespace

XdgAutostartEntry::XdgAutostartEntry(QString folder, QByteArray executable)
    : executable_(std::move(executable))
    , file_(QDir(folder.isEmpty() ? defaultFolder() : folder).filePath(QLatin1String(kEntryName)))
{
}

QString XdgAutostartEntry::defaultFolder(const QProcessEnvironment& environment)
{
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        config = (home.isEmpty() ? QDir::homePath() : home) + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config + QStringLiteral("/autostart"));
}

QString XdgAutostartEntry::execValue(const QString& executable)
{
    QString arg;
    const bool quote = executable.isEmpty() || std::any_of(executable.begin(), executable.end(), isReserved);
    if (quote) {
        arg += QLatin1Char('"');
        for (const QChar c : executable) {
            // Two layers of escaping apply. The path /opt/a b$c becomes "/opt/a b\$c" with its
            // quotes, and escapeStringValue() then doubles the backslash, so the file holds
            // "/opt/a b\\$c". A reader undoes them in the opposite order.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                arg += QLatin1Char('\\');
            arg += c;
        }
        arg += QLatin1Char('"');
    } else {
        arg = executable;
    }
    // A literal percent sign would otherwise start a field code.
    arg.replace(QLatin1Char('%'), QLatin1String("%%"));
    // The string escapes must come last, since they also have to cover the backslashes added
    // above. A percent sign alone needs no quotes: /opt/50% is written as /opt/50%%.
    return escapeStringValue(arg);
}

AutostartStatus XdgAutostartEntry::statusOfEntry(const QByteArray& contents)
{
    bool inMainGroup = false;
    bool sawMainGroup = false;
    bool hidden = false;
    bool switchedOff = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QString line = QString::fromUtf8(rawLine).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Any other group header ends the main group, so a Hidden key in an action's group has
            // no effect on the result.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips a line without an equals sign (-1) and one with nothing before it (0).
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        // A repeated key overrides the earlier one, so the last line counts.
        if (key == QLatin1String("Hidden"))
            hidden = isTrue(value);
        else if (key == QLatin1String("X-GNOME-Autostart-enabled"))
            switchedOff = isFalse(value);
    }
    // Text without the main group is no desktop entry, an empty file included. Callers take
    // invalid as the sign to keep the file aside.
    if (!sawMainGroup)
        return AutostartStatus::invalid;
    return hidden || switchedOff ? AutostartStatus::disabled : AutostartStatus::enabled;
}

std::optional<QByteArray> XdgAutostartEntry::entryContents(QString* error) const
{
    // An empty executable_ means the running program, looked up at each registration instead of
    // once at construction.
    const QByteArray executable = executable_.isEmpty() ? runningProgram() : executable_;
    if (executable.isEmpty()) {
        if (error)
            *error = QStringLiteral("the path of the running program is unknown");
        return std::nullopt;
    }
    // A desktop entry is UTF-8 text: a path that does not come back byte for byte from its text
    // would start some other file, or nothing.
    const QString path = QString::fromUtf8(executable);
    // fromUtf8() puts a replacement character in place of bad bytes, so converting back exposes
    // them. A NUL byte survives the conversion and needs its own test.
    if (executable.contains('\0') || path.toUtf8() != executable) {
        if (error)
            *error = QStringLiteral("the program's path %1 is not valid UTF-8 and cannot be written into a desktop entry")
                         .arg(QString::fromLatin1(executable.toPercentEncoding("/")));
        return std::nullopt;
    }
    QString text;
    text += QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=Application\n");
    text += QStringLiteral("Name=Ridgelark\n");
    text += QStringLiteral("Exec=") + execValue(path) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n");
    // The whole entry is rewritten, so registering again also switches on an entry that was
    // disabled through this key or through Hidden.
    text += QStringLiteral("X-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

AutostartStatus XdgAutostartEntry::status()
{
    // A fresh look each time: the entry may have been changed from outside since the last one.
    file_ = StoredFile(file_.path());
    // exists() follows links and is false for a dangling one. The second test catches it, since
    // such a link still takes the entry's name.
    if (!QFileInfo::exists(file_.path()) && !QFileInfo(file_.path()).isSymLink())
        return AutostartStatus::notRegistered;
    const std::optional<QByteArray> contents = file_.read();
    if (!contents)
        return AutostartStatus::invalid; // read() marked it unreadable
    const AutostartStatus s = statusOfEntry(*contents);
    // The file was readable, so read() set no mark; without this one the next write would replace
    // the foreign contents.
    if (s == AutostartStatus::invalid)
        file_.markUnreadable();
    return s;
}

bool XdgAutostartEntry::registerItem(QString* error)
{
    // Built before anything on disk is touched, so a path that can't be written into an entry
    // leaves the existing one as it was.
    const std::optional<QByteArray> contents = entryContents(error);
    if (!contents)
        return false;
    status(); // marks an entry we cannot read, so the write keeps it aside
    return file_.write(*contents, loginLog(), error);
}

bool XdgAutostartEntry::unregisterItem(QString* error)
{
    const QString path = file_.path();
    const QFileInfo info(path);
    // Nothing to remove counts as success, so the call can be repeated.
    if (!info.exists() && !info.isSymLink())
        return true;
    if (status() == AutostartStatus::invalid) {
        // Not ours to destroy: keep it beside, out of the session's way.
        const std::optional<QString> aside = StoredFile::keepAside(path, error);
        if (!aside)
            return false;
        loginLog().error(QStringLiteral("Kept unreadable %1 as %2")
                             .arg(info.fileName(), QFileInfo(*aside).fileName()));
        return true;
    }
    // An enabled or disabled entry is deleted outright. If it is a link, only the link goes and
    // its target stays.
    QFile file(path);
    if (!file.remove()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
