#pragma once
// Small helpers for reading sysfs and procfs attribute files under a root folder, so that tests
// can hand the readers a copy of a real machine's tree.
#include <QString>
#include <QStringList>
#include <optional>

namespace SysfsFiles {
// The file's text without its trailing line break; nullopt when it cannot be read. Reads at most
// `limit` bytes (attribute files are small; a larger file is cut off there).
std::optional<QString> readText(const QString& path, qint64 limit = 64 * 1024);
// The file's text as a whole decimal number (after trimming); nullopt when unreadable or not a number.
std::optional<qint64> readInteger(const QString& path);
// The names of the entries of `folder` that start with `prefix`, in natural order ("hwmon2"
// before "hwmon10"); empty when the folder cannot be listed.
QStringList entries(const QString& folder, const QString& prefix = {});
// "hwmon2" before "hwmon10": digit runs compare as numbers, everything else by character.
bool naturalLess(const QString& a, const QString& b);
// The digits of a name made of `prefix`, one or more ASCII digits and `suffix` ("3" for
// "temp3_label" with "temp" and "_label"); nullopt for any other name.
std::optional<QString> numberedName(QStringView name, QStringView prefix, QStringView suffix);
// Whether `folder` exists and can be listed.
bool canList(const QString& folder);
}
