#pragma once
// The free text of the list editors (coins, symbols, currencies) turned into a list: pieces
// between commas, blanks, line feeds and tabs (no other character separates), without empty
// pieces and repeats, at most eight.
#include <QStringList>
#include <optional>

class UserDefaults;

namespace EditedList {
constexpr int kMaximum = 8;
// Split at ',', ' ', '\n' and '\t' only; empty pieces are dropped.
QStringList split(const QString& text);
// The first occurrence of each piece, in the order of first occurrences.
QStringList unique(const QStringList& pieces);
// The first kMaximum pieces.
QStringList capped(QStringList pieces);
// The array of strings saved under `key`; nullopt when the key is missing or holds anything else
// (an element that is not a string included).
std::optional<QStringList> read(const UserDefaults& defaults, const QString& key);
// Saves `list` as an array of strings (an empty list too).
void write(UserDefaults& defaults, const QString& key, const QStringList& list);
}
