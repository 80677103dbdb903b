// The autostart entry: reading any text gives a status without harm, and the entry written for any
// program path reads as enabled and its Exec value, unescaped as a launcher does, is that path.
#include "FuzzSupport.h"
#include "Platform/Freedesktop/AutostartBackend.h"

#include <QStringList>

namespace {

// The string escapes of a desktop-entry value undone.
std::optional<QString> unescapeString(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            out += value[i];
            continue;
        }
        if (++i == value.size())
            return std::nullopt;
        switch (value[i].unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: return std::nullopt;
        }
    }
    return out;
}

// One Exec argument unquoted, then "%%" turned back into "%".
std::optional<QString> unquoteArgument(const QString& arg)
{
    QString plain;
    if (arg.startsWith(QLatin1Char('"'))) {
        qsizetype i = 1;
        for (; i < arg.size() && arg[i] != QLatin1Char('"'); ++i) {
            if (arg[i] == QLatin1Char('\\')) {
                if (++i == arg.size() || !QStringLiteral("\"`$\\").contains(arg[i]))
                    return std::nullopt;
            }
            plain += arg[i];
        }
        if (i != arg.size() - 1)
            return std::nullopt;
    } else {
        for (const QChar c : arg)
            if (QStringLiteral(" \t\n\"'\\><~|&;$*?#()`").contains(c))
                return std::nullopt;
        plain = arg;
    }
    QString out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        if (plain[i] == QLatin1Char('%')) {
            if (++i == plain.size() || plain[i] != QLatin1Char('%'))
                return std::nullopt;
        }
        out += plain[i];
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    (void)XdgAutostartEntry::statusOfEntry(bytes);

    // The same bytes as the path of the program.
    const QByteArray path = QByteArray("/") + bytes;
    const XdgAutostartEntry item(QStringLiteral("/nonexistent/autostart"), path);
    const std::optional<QByteArray> entry = item.entryContents();
    const bool storable = !path.contains('\0') && QString::fromUtf8(path).toUtf8() == path;
    FUZZ_CHECK(entry.has_value() == storable);
    if (!entry)
        return 0;
    FUZZ_CHECK(XdgAutostartEntry::statusOfEntry(*entry) == AutostartStatus::enabled);
    QStringList execLines;
    for (const QByteArray& line : entry->split('\n'))
        if (line.startsWith("Exec="))
            execLines << QString::fromUtf8(line.mid(5));
    FUZZ_CHECK(execLines.size() == 1);
    const std::optional<QString> value = unescapeString(execLines.first());
    FUZZ_CHECK(value.has_value());
    const std::optional<QString> program = unquoteArgument(*value);
    FUZZ_CHECK(program.has_value());
    FUZZ_CHECK(program->toUtf8() == path);
    return 0;
}
