/*
 * Turns key presses into edits of the display text and folds numbers from left to right: an
 * operator key parses the display into accum, and the next operator or equals combines accum with
 * the number typed since. resetOnNextInput tells a finished number from one still being typed.
 * After equals only the display text carries the result on, so a following operator starts from
 * the formatted value.
 */
#include "Services/Tools/CalculatorEngine.h"

#include "Platform/Core/CheckedConversion.h"
#include "Services/Core/CNumberText.h"

#include <cmath>

namespace {

bool isOperator(std::string_view op)
{
    return op == CalculatorEngine::plus || op == CalculatorEngine::minus || op == CalculatorEngine::times
        || op == CalculatorEngine::divide;
}

} // namespace

void CalculatorEngine::pressDigit(std::string_view digit)
{
    if (digit.size() != 1 || digit[0] < '0' || digit[0] > '9')
        return;
    if (resetOnNextInput || display == "0") {
        display = std::string(digit);
        resetOnNextInput = false;
        return;
    }
    // The whole text counts, point and sign included: after "0." ten more digits fit.
    if (display.size() >= maxDisplayLength)
        return;
    display += digit;
}

void CalculatorEngine::pressDecimal()
{
    if (resetOnNextInput) {
        display = "0.";
        resetOnNextInput = false;
        return;
    }
    if (display.find('.') != std::string::npos)
        return;
    display += '.';
}

void CalculatorEngine::pressOperator(std::string_view op)
{
    if (!isOperator(op))
        return;
    if (const auto value = displayValue()) {
        if (pendingOp && accum && !resetOnNextInput) {
            const double result = performOperation(*accum, *value, *pendingOp);
            display = formatResult(result);
            accum = result;
        } else {
            // First operand, or an operator pressed again with nothing typed: 5 + × 3 = only swaps
            // the operator and gives 15.
            accum = *value;
        }
    }
    pendingOp = std::string(op);
    resetOnNextInput = true;
}

void CalculatorEngine::pressEquals()
{
    const auto value = displayValue();
    // Equals right after an operator takes the number still displayed as right operand: 5 + =
    // gives 10.
    if (!value || !pendingOp || !accum)
        return;
    display = formatResult(performOperation(*accum, *value, *pendingOp));
    accum.reset();
    pendingOp.reset();
    resetOnNextInput = true;
}

void CalculatorEngine::pressClear()
{
    display = "0";
    accum.reset();
    pendingOp.reset();
    resetOnNextInput = false;
}

void CalculatorEngine::pressNegate()
{
    if (const auto value = displayValue())
        display = formatResult(-*value);
}

void CalculatorEngine::pressPercent()
{
    // Divides by 100 without regard to accum: 200 + 10 % = gives 200.1.
    if (const auto value = displayValue())
        display = formatResult(*value / 100);
}

std::optional<double> CalculatorEngine::displayValue() const
{
    return CNumberText::parseWhole(display);
}

double CalculatorEngine::performOperation(double a, double b, std::string_view op)
{
    if (op == plus)
        return a + b;
    if (op == minus)
        return a - b;
    if (op == times)
        return a * b;
    if (op == divide)
        return b == 0 ? 0 : a / b;
    return b;
}

std::string CalculatorEngine::formatResult(double value)
{
    // v − trunc(v) is NaN for infinities, so they and NaN fall through to "%g".
    if (value - std::trunc(value) == 0) {
        if (const auto integer = CheckedConversion::roundedInt64(value))
            return std::to_string(*integer);
    }
    return CNumberText::general(value);
}
