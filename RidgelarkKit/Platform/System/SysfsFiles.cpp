/*
 * Reads sysfs attributes as text or whole numbers, and lists and takes apart the numbered names
 * found in such folders. Number reading is built on text reading, and folder listings are sorted
 * with the natural name comparison. Failures come back as nullopt, false or an empty list, and no
 * state is kept between calls.
 */
#include "Platform/System/SysfsFiles.h"

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace SysfsFiles {

std::optional<QString> readText(const QString& path, qint64 limit)
{
    // sysfs files report a size of 4096 whatever they hold, so read until the end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray bytes;
    char buffer[4096];
    bool failed = false;
    while (bytes.size() < limit) {
        // The last request shrinks to what is left of the limit, so the bytes gathered never
        // exceed it.
        const ssize_t n = ::read(fd, buffer, std::size_t(std::min<qint64>(sizeof buffer, limit - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        // An error part way through discards the bytes already gathered, so callers never take
        // half a value for a whole one.
        if (n < 0)
            failed = true;
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    QString text = QString::fromUtf8(bytes);
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

std::optional<qint64> readInteger(const QString& path)
{
    // A 64-bit decimal needs at most 20 characters, so 64 bytes leave room for blanks and the line
    // break. A number beyond qint64 fails the conversion and gives nullopt.
    const auto text = readText(path, 64);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

bool naturalLess(const QString& a, const QString& b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit())
                ++ei;
            while (ej < b.size() && b[ej].isDigit())
                ++ej;
            // Compare the runs as numbers: without leading zeros, the longer run is larger.
            QStringView da = QStringView(a).mid(i, ei - i), db = QStringView(b).mid(j, ej - j);
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            // "BAT2" against "BAT10" compares lengths 1 and 2, so BAT2 comes first. Runs of equal
            // length can then be compared character by character.
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db); c != 0)
                return c < 0;
            // Equal numbers are passed over whole, so "a01" and "a1" count as equivalent.
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with nothing left comes first: "BAT" before
    // "BAT0".
    return a.size() - i < b.size() - j;
}

QStringList entries(const QString& folder, const QString& prefix)
{
    // Read with readdir: the sensors and batteries list their folders every second, and listing
    // through QDir would look at each entry's file type, which is not needed here.
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.startsWith(QLatin1Char('.'))) // ".", ".." and hidden entries, as before
            continue;
        if (prefix.isEmpty() || name.startsWith(prefix))
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end(), naturalLess);
    return names;
}

std::optional<QString> numberedName(QStringView name, QStringView prefix, QStringView suffix)
{
    // The size check demands at least one character between prefix and suffix and keeps the two
    // from overlapping, which the slice below relies on. "temp3_label" leaves 11 - 4 - 6 = 1
    // character; "temp_label" leaves none and is refused.
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return std::nullopt;
    const QStringView digits = name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    return digits.toString();
}

bool canList(const QString& folder)
{
    QDir dir(folder);
    return dir.exists() && dir.isReadable();
}

} // namespace SysfsFiles
