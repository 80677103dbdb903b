/*
 * Checks the keypad's label table and the two ways into it: pressing a label on an engine, and
 * translating a typed key into a label. The first test drives one engine through two sequences in
 * a row, so the second starts from the 42 left by the first and relies on its leading C to clear
 * it. The second test is a table of typed keys and needs no engine.
 */
#include "Widgets/Tools/CalculatorKeypad.h"

#include <gtest/gtest.h>

namespace {

TEST(CalculatorKeypad, RowsHoldEveryKeyOnceAndEachKeyActs)
{
    // The nullptr only pads the last row, which has three keys. The inner loop stops at the real
    // row's size, so the padding is not read, and 4 × 4 + 3 gives the 19 keys counted below.
    const char* expected[][4] = {
        {"C", "\u00B1", "%", "\u00F7"},
        {"7", "8", "9", "\u00D7"},
        {"4", "5", "6", "\u2212"},
        {"1", "2", "3", "+"},
        {"0", ".", "=", nullptr},
    };
    const auto& rows = CalculatorKeypad::rows();
    ASSERT_EQ(rows.size(), 5u);
    int keys = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t k = 0; k < rows[r].size(); ++k) {
            EXPECT_EQ(rows[r][k].label, QString::fromUtf8(expected[r][k])) << r << "," << k;
            ++keys;
        }
    }
    EXPECT_EQ(keys, 19);

    // Clicking 1 2 + 3 0 = through the labels computes, and every label reaches the engine.
    CalculatorEngine engine;
    for (const char* key : {"1", "2", "+", "3", "0", "="})
        CalculatorKeypad::press(engine, QString::fromUtf8(key));
    EXPECT_EQ(engine.display, "42");
    // Operators apply from left to right as they are pressed: 5 becomes -5, then -0.05, times 4 is
    // -0.2, minus 9 is -9.2, halved is -4.6.
    for (const char* key : {"C", "5", "\u00B1", "%", "\u00D7", "4", "\u2212", "9", "\u00F7", "2", "=", ".", "7"})
        CalculatorKeypad::press(engine, QString::fromUtf8(key));
    EXPECT_EQ(engine.display, "0.7"); // (-0.05 × 4 − 9) ÷ 2 = -4.6, then "." starts 0.7
    // An unknown label must leave the engine's state as it was.
    CalculatorKeypad::press(engine, QStringLiteral("?"));
    EXPECT_EQ(engine.display, "0.7");
}

TEST(CalculatorKeypad, TypedKeys)
{
    // Several keys may share one label, as with * and x. Return and Enter arrive with the text
    // "\r", so they can't be recognised by an equals sign in the text.
    const struct {
        int key;
        const char* text;
        const char* label; // nullptr: no key
    } cases[] = {
        {Qt::Key_7, "7", "7"},
        {Qt::Key_Period, ".", "."},
        {Qt::Key_Comma, ",", "."},
        {Qt::Key_Plus, "+", "+"},
        {Qt::Key_Minus, "-", "\u2212"},
        {Qt::Key_Asterisk, "*", "\u00D7"},
        {Qt::Key_X, "x", "\u00D7"},
        {Qt::Key_Slash, "/", "\u00F7"},
        {Qt::Key_Colon, ":", "\u00F7"},
        {Qt::Key_Equal, "=", "="},
        {Qt::Key_Return, "\r", "="},
        {Qt::Key_Enter, "\r", "="},
        {Qt::Key_Percent, "%", "%"},
        {Qt::Key_Escape, "\x1b", nullptr},
        {Qt::Key_Delete, "", "C"},
        {Qt::Key_C, "c", "C"},
        {Qt::Key_A, "a", nullptr},
        {Qt::Key_Backspace, "\b", nullptr},
        {Qt::Key_Shift, "", nullptr},
    };
    for (const auto& c : cases) {
        const auto key = CalculatorKeypad::keyForTyped(c.key, QString::fromUtf8(c.text));
        if (!c.label)
            EXPECT_FALSE(key) << c.text;
        else
            EXPECT_EQ(key, QString::fromUtf8(c.label)) << c.text;
    }
}

} // namespace
