#pragma once
// The four-function keypad calculator behind the calculator tile: immediate evaluation from left
// to right (no precedence), the running result shown as soon as the next operator is pressed.
// One engine belongs to one tile view; nothing is saved.
#include <optional>
#include <string>
#include <string_view>

struct CalculatorEngine {
    // Operator symbols, both key labels and values of pendingOp (UTF-8).
    static constexpr std::string_view plus = "+";
    static constexpr std::string_view minus = "\u2212";  // MINUS SIGN, not the hyphen-minus
    static constexpr std::string_view times = "\u00D7";
    static constexpr std::string_view divide = "\u00F7";
    // Digits a typed number may hold; the point is not held to it.
    static constexpr std::size_t maxDisplayLength = 12;

    // What the display shows, and the only source of operands.
    std::string display = "0";
    // The left operand waiting for the pending operator.
    std::optional<double> accum;
    // The operator waiting for its right operand.
    std::optional<std::string> pendingOp;
    // The next digit or point starts a new number instead of extending the display.
    bool resetOnNextInput = false;

    // Key operations. Texts that are not a digit or an operator symbol are ignored.
    void pressDigit(std::string_view digit);
    void pressDecimal();
    void pressOperator(std::string_view op);
    void pressEquals();
    void pressClear();
    void pressNegate();
    void pressPercent();

    // The value of the display text: the whole text read in the C locale ("12." is 12), or
    // nullopt when it does not read in full (such as "1e+24.").
    std::optional<double> displayValue() const;

    // a op b; a division by zero gives 0; an unknown operator gives b.
    static double performOperation(double a, double b, std::string_view op);
    // An integral value in [-2^63, 2^63) as a 64-bit integer ("-0" gives "0"); anything else,
    // infinities and NaN included, in the C "%g" form.
    static std::string formatResult(double value);

    bool operator==(const CalculatorEngine&) const = default;
};
