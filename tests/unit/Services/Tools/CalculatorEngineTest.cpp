/*
 * Drives CalculatorEngine the way a keypad does and checks the display it ends up with. Most cases
 * are key sequences in a table, which press() turns into calls on a new engine. The remaining
 * tests look at the state between keys (accum, pendingOp and resetOnNextInput) or call the
 * arithmetic and formatting functions directly. Some of them set that state by hand to reach
 * displays that are awkward or impossible to type.
 */
#include "Services/Tools/CalculatorEngine.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Presses keys written as on the keypad and separated by blanks; a run of digits presses each.
void press(CalculatorEngine& engine, const QString& keys)
{
    // Skipping empty parts lets an empty sequence press nothing, which is how the first table row
    // checks the initial "0".
    for (const QString& key : keys.split(' ', Qt::SkipEmptyParts)) {
        const std::string k = key.toStdString();
        // The order of the branches matters, as whatever none of them recognises goes to
        // pressOperator. The digit branch sends every character of its key as a digit, so a
        // decimal number has to be written with blanks around the point: "1 . 5", not "1.5".
        if (key == ".")
            engine.pressDecimal();
        else if (key == "=")
            engine.pressEquals();
        else if (key == "C")
            engine.pressClear();
        else if (key == QString::fromUtf8("\u00B1"))
            engine.pressNegate();
        else if (key == "%")
            engine.pressPercent();
        else if (key.front().isDigit())
            for (const QChar digit : key)
                engine.pressDigit(std::string(1, char(digit.unicode())));
        else
            engine.pressOperator(k);
    }
}

struct KeyCase {
    const char* keys;
    const char* display;
};

// Each row runs as a test of its own with a new engine, so no state passes from one sequence to
// the next.
class CalculatorKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(CalculatorKeys, ShowTheExpectedDisplay)
{
    CalculatorEngine engine;
    press(engine, QString::fromUtf8(GetParam().keys));
    EXPECT_EQ(engine.display, GetParam().display) << GetParam().keys;
}

// In "5 + =" the display still holds 5 and serves as the right operand too, giving 10. In "5 0 + 1
// 0 % =" the percent key turns 10 into 0.1, hence 50.1. The products of 2097152, which is 2^21,
// probe the signed 64-bit limit: 2^63 does not fit and appears in exponent form, while -2^63 just
// fits and appears in full.
INSTANTIATE_TEST_SUITE_P(Sequences, CalculatorKeys, ::testing::Values(
    KeyCase{"", "0"},
    KeyCase{"0 0", "0"},
    KeyCase{"0 7", "7"},
    KeyCase{"123456789012 3", "123456789012"},          // a thirteenth digit is ignored
    KeyCase{"123456789012 . 4", "123456789012."},        // the point still follows, digits do not
    KeyCase{".", "0."},
    KeyCase{". .", "0."},
    KeyCase{"5 + .", "0."},
    KeyCase{"5 + 5 = .", "0."},
    KeyCase{"2 + 3 ×", "5"},                             // left to right, no precedence
    KeyCase{"2 + 3 × 4 =", "20"},
    KeyCase{"5 + × 2 =", "10"},                          // the second operator replaces the first
    KeyCase{"5 + =", "10"},
    KeyCase{"5 + = =", "10"},                            // nothing pending: no repeat
    KeyCase{"8 ÷ 0 =", "0"},
    KeyCase{"0 . 1 + 0 . 2 =", "0.3"},
    KeyCase{"1 ÷ 3 =", "0.333333"},
    KeyCase{"9 − 12 =", "-3"},
    KeyCase{"2097152 × 2097152 ×", "4398046511104"},
    KeyCase{"2097152 × 2097152 × 2097152 =", "9.22337e+18"},
    KeyCase{"0 − 2097152 × 2097152 × 2097152 =", "-9223372036854775808"},
    KeyCase{"999999999999 × 999999999999 =", "1e+24"},
    KeyCase{"999999999999 × 999999999999 = .", "0."},
    KeyCase{"±", "0"},
    KeyCase{"5 ±", "-5"},
    KeyCase{"5 ± ±", "5"},
    KeyCase{"5 ± 3", "-53"},
    KeyCase{"5 0 %", "0.5"},
    KeyCase{"5 0 + 1 0 % =", "50.1"},                    // percent does not refer to the left operand
    KeyCase{"2 + 3 = 3", "3"},
    KeyCase{"2 + 3 = + 1 =", "6"},
    KeyCase{"2 + 3 C", "0"},
    KeyCase{"2 + 3 C 7", "7"},
    KeyCase{"2 + C 4 =", "4"}                            // clear drops the pending operator too
));

// "1e+24." has no value: =, ± and % leave it, an operator only becomes pending.
TEST(CalculatorEngine, DisplayWithoutValueIsLeftAlone)
{
    CalculatorEngine engine;
    press(engine, QString::fromUtf8("999999999999 × 999999999999 ="));
    // After = the flag is set and a point would start a new entry, "0.". Clearing it makes the
    // point append to the result instead.
    engine.resetOnNextInput = false;
    engine.pressDecimal();
    ASSERT_EQ(engine.display, "1e+24.");
    EXPECT_FALSE(engine.displayValue());

    // Comparing with a copy of the engine also catches changes that the display alone would not
    // show.
    const CalculatorEngine before = engine;
    engine.pressEquals();
    engine.pressNegate();
    engine.pressPercent();
    EXPECT_EQ(engine, before);

    // With no readable display there is no new left operand, so the 7 placed here has to survive
    // the operator key.
    engine.accum = 7;
    engine.pressOperator(CalculatorEngine::plus);
    EXPECT_EQ(engine.display, "1e+24.");
    EXPECT_EQ(engine.accum, 7);
    EXPECT_EQ(engine.pendingOp, std::string(CalculatorEngine::plus));
    EXPECT_TRUE(engine.resetOnNextInput);
}

TEST(CalculatorEngine, FlagsFollowTheKeys)
{
    CalculatorEngine engine;
    press(engine, "1 2");
    // Typed digits live only in the display; the operator key below is what moves 12 into accum.
    EXPECT_FALSE(engine.accum);
    EXPECT_FALSE(engine.resetOnNextInput);
    press(engine, QString::fromUtf8("×"));
    EXPECT_EQ(engine.accum, 12);
    EXPECT_EQ(engine.pendingOp, std::string(CalculatorEngine::times));
    EXPECT_TRUE(engine.resetOnNextInput);
    press(engine, "2 =");
    EXPECT_EQ(engine.display, "24");
    // Once 12 × 2 is done, both the operand and the operator are gone, so another = has nothing to
    // apply. The flag stays set so that the next digit replaces 24.
    EXPECT_FALSE(engine.accum);
    EXPECT_FALSE(engine.pendingOp);
    EXPECT_TRUE(engine.resetOnNextInput);
    press(engine, "C");
    EXPECT_EQ(engine, CalculatorEngine());
}

TEST(CalculatorEngine, PerformOperation)
{
    EXPECT_EQ(CalculatorEngine::performOperation(6, 3, CalculatorEngine::plus), 9);
    EXPECT_EQ(CalculatorEngine::performOperation(6, 3, CalculatorEngine::minus), 3);
    EXPECT_EQ(CalculatorEngine::performOperation(6, 3, CalculatorEngine::times), 18);
    EXPECT_EQ(CalculatorEngine::performOperation(6, 3, CalculatorEngine::divide), 2);
    // Division by zero yields 0 instead of infinity. Negative zero compares equal to zero and so
    // gives the same result.
    EXPECT_EQ(CalculatorEngine::performOperation(6, 0, CalculatorEngine::divide), 0);
    EXPECT_EQ(CalculatorEngine::performOperation(6, -0.0, CalculatorEngine::divide), 0);
    EXPECT_EQ(CalculatorEngine::performOperation(6, 3, "-"), 3); // hyphen-minus is no operator: b
}

TEST(CalculatorEngine, FormatResult)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Whole numbers within the signed 64-bit range are written in full, others with six
    // significant digits. 2^63 - 1024 is the largest double below 2^63 and so the last one written
    // in full. 123456.5 lies halfway between two results and goes to the even one, 123456.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {20, "20"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333"},
        {123456.5, "123456"},         // "%g" keeps six digits
        {1e-5, "1e-05"},
        {std::ldexp(1, 63), "9.22337e+18"},
        {-std::ldexp(1, 63), "-9223372036854775808"},
        {std::ldexp(1, 63) - 1024, "9223372036854774784"},
        {inf, "inf"},
        {-inf, "-inf"},
        {inf - inf, "nan"},           // the sign of the NaN is not shown
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalculatorEngine::formatResult(c.value), c.text) << c.text;
}

// An overflowing result shows inf and reads back as infinity, so it goes on computing.
TEST(CalculatorEngine, OverflowShowsInf)
{
    CalculatorEngine engine;
    // Set directly because digit keys cannot enter an exponent. Multiplying by 10 gives 1e309,
    // beyond the largest double of about 1.8e308.
    engine.display = "1e+308";
    press(engine, QString::fromUtf8("× 10 ="));
    EXPECT_EQ(engine.display, "inf");
    // Negating gives -inf, which becomes the left operand, and subtracting 1 leaves it unchanged.
    press(engine, QString::fromUtf8("± − 1 ="));
    EXPECT_EQ(engine.display, "-inf");
}

} // namespace
