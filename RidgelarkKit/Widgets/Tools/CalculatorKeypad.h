#pragma once
// The calculator tile's 19 keys: their rows, labels, colours and engine operations, and the keys
// a typed character stands for.
#include "Services/Tools/CalculatorEngine.h"

#include <QString>
#include <Qt>
#include <optional>
#include <vector>

namespace CalculatorKeypad {

// How a key is coloured.
enum class Style {
    clear,    // red at 15 % behind red text
    neutral,  // white at 8 % behind textPrimary: digits, point, ± and %
    accented, // accent behind white: operators and =
};

struct Key {
    QString label;
    Style style;
};

// Five rows, top to bottom, each left to right; the last row is 0, "." and "=", the 0 key as
// wide as the other two together.
const std::vector<std::vector<Key>>& rows();

// Runs the operation of the key with this label; an unknown label does nothing.
void press(CalculatorEngine& engine, const QString& label);

// The key a typed character or key stands for while the calculator has the keyboard: digits,
// "." or "," for the point, + - * x / : and their symbols for the operators, = Return and Enter
// for equals, % for percent, Delete and c for clear. Anything else: nullopt. (Escape gives the
// keyboard back, as in every field of the panel.)
std::optional<QString> keyForTyped(int qtKey, const QString& text);

}
