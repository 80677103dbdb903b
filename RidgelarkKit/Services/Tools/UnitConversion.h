#pragma once
// The unit converter tile's logic: four categories with their units and factor tables, the
// conversion of the typed text, the result text and the operations that change the selection.
// The state belongs to one tile view and is never saved.
#include <optional>
#include <span>
#include <string>
#include <string_view>

enum class ConversionCategory { length, weight, temperature, speed };

namespace ConversionCategories {
// Every case in list order.
std::span<const ConversionCategory> all();
// The raw value, also the category's shown name: "Length", "Weight", "Temp", "Speed".
std::string_view toString(ConversionCategory category);
// Exactly one of the four raw values (case-sensitive); anything else gives nullopt.
std::optional<ConversionCategory> fromString(std::string_view text);
}

struct ConversionUnit {
    std::string_view name; // "Meters", listed in menus
    std::string_view abbr; // "m", shown on labels
};

struct UnitConverter {
    // Sizes of one unit in the category's base unit (metre, kilogram, kilometre per hour), indexed
    // like the unit lists. Temperature converts by formulas instead.
    static constexpr double lengthToMeters[] = {1, 1000, 1609.344, 0.3048, 0.0254, 0.01};
    static constexpr double weightToKg[] = {1, 0.453592, 0.0283495, 0.001, 6.35029};
    static constexpr double speedToKmh[] = {1, 1.60934, 3.6, 1.852};

    ConversionCategory category = ConversionCategory::length;
    std::string inputValue = "1"; // the input field's text as typed
    int fromUnit = 0;             // valid indexes of units() at all times
    int toUnit = 1;
    double swapRotation = 0;      // degrees the swap symbol is turned; +180 per swap

    static std::span<const ConversionUnit> units(ConversionCategory category);
    std::span<const ConversionUnit> units() const { return units(category); }

    // The input read as one number in the C locale, the whole text only; nullopt when it is not
    // one or not finite ("nan", "inf", "1e999").
    std::optional<double> inputNumber() const;
    // The converted input; 0 when the input is not a number.
    double result() const;
    // The result in "%.3e" from kScientificFrom up, "%.1f" from 1000 up, "%.2f" from 1 up, else
    // "%.4f" (absolute value compared).
    std::string resultText() const;
    static constexpr double kScientificFrom = 1e7;
    static std::string formatResult(double value);

    // Selects the category and resets the units to its first and second; the input stays.
    void selectCategory(ConversionCategory newCategory);
    // The category after the current one, the last wrapping round to the first.
    void nextCategory();
    // Exchanges the units and turns the swap symbol by half a turn.
    void swapUnits();

    bool operator==(const UnitConverter&) const = default;
};
