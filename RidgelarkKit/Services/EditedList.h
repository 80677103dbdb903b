#pragma once
// The free text of the list editors (coins, symbols, currencies) turned into a list: pieces
// between commas, blanks, line feeds and tabs (no other character separates), without empty
// pieces and repeats, at most eight.
#include <QStringList>

namespace EditedList {
constexpr int kMaximum = 8;
// Split at ',', ' ', '\n' and '\t' only; empty pieces are dropped.
QStringList split(const QString& text);
// The first occurrence of each piece, in the order of first occurrences.
QStringList unique(const QStringList& pieces);
// The first kMaximum pieces.
QStringList capped(QStringList pieces);
}
