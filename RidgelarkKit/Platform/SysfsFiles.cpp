/*
 * Helpers that read small kernel files and list their folders. They keep no state; readInteger()
 * builds on readText(), and a file that cannot be read or parsed comes back as nullopt.
 */
#include "Platform/SysfsFiles.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <algorithm>

namespace SysfsFiles {

std::optional<QString> readText(const QString& path, qint64 limit)
{
    QFile file(path);
    // sysfs files report a size of 4096 whatever they hold, so read until the end.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes;
    // Each request shrinks to what the limit leaves: with a limit of 5000, at most 4096 bytes and
    // then 904. A longer file is cut there without an error.
    while (bytes.size() < limit) {
        const QByteArray chunk = file.read(std::min<qint64>(4096, limit - bytes.size()));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // An empty chunk means either the end or a failed read; only error() tells them apart, and a
    // failure discards the bytes gathered so far.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    QString text = QString::fromUtf8(bytes);
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

std::optional<qint64> readInteger(const QString& path)
{
    const auto text = readText(path, 64);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QStringList entries(const QString& folder, const QString& prefix)
{
    QDir dir(folder);
    QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    if (!prefix.isEmpty())
        names.erase(std::remove_if(names.begin(), names.end(),
                                   [&](const QString& n) { return !n.startsWith(prefix); }),
                    names.end());
    QCollator collator;
    // Numeric mode sorts hwmon2 before hwmon10, which a plain comparison would reverse.
    collator.setNumericMode(true);
    std::sort(names.begin(), names.end(),
              [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return names;
}

bool canList(const QString& folder)
{
    QDir dir(folder);
    return dir.exists() && dir.isReadable();
}

} // namespace SysfsFiles
