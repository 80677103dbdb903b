/*
 * Turns typed text into list pieces, and saves or reads such lists as arrays of strings. The text
 * steps are independent of each other, so their order is up to the caller: capping before unique()
 * would let repeats use up places.
 */
#include "Services/Core/EditedList.h"

#include "Platform/Files/UserDefaults.h"

#include <QSet>

QStringList EditedList::split(const QString& text)
{
    QStringList pieces;
    QString piece;
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t')) {
            if (!piece.isEmpty())
                pieces << piece;
            piece.clear();
        } else {
            piece += c;
        }
    }
    // No separator follows the last piece, so it is added here: "a, b" gives "a" at the comma and
    // "b" here.
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

QStringList EditedList::unique(const QStringList& pieces)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& piece : pieces)
        if (!seen.contains(piece)) {
            // Pieces are compared exactly, so "abc" and "ABC" both stay.
            seen.insert(piece);
            out << piece;
        }
    return out;
}

QStringList EditedList::capped(QStringList pieces)
{
    if (pieces.size() > kMaximum)
        pieces = pieces.mid(0, kMaximum);
    return pieces;
}

std::optional<QStringList> EditedList::read(const UserDefaults& defaults, const QString& key)
{
    const QVariant saved = defaults.object(key);
    // Checked before toList(), which would turn another type into an empty list, indistinguishable
    // from a saved empty one.
    if (saved.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant& v : saved.toList()) {
        if (v.typeId() != QMetaType::QString)
            return std::nullopt;
        list << v.toString();
    }
    return list;
}

void EditedList::write(UserDefaults& defaults, const QString& key, const QStringList& list)
{
    QVariantList values;
    for (const QString& s : list)
        values << s;
    defaults.setArray(key, values);
}
