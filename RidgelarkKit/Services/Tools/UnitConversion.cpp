/*
 * Converts a typed number between two units of one category: the text is parsed, scaled by the
 * source unit's factor, divided by the target's, and formatted by magnitude. Temperature scales
 * have offsets, so they go through Celsius by formula instead. Units are plain indices into the
 * current category's table, which is why selectCategory() sets both again along with the category.
 */
#include "Services/Tools/UnitConversion.h"

#include "Services/Core/CNumberText.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// nextCategory() steps through the categories in this order.
constexpr ConversionCategory kAll[] = {ConversionCategory::length, ConversionCategory::weight,
                                       ConversionCategory::temperature, ConversionCategory::speed};

// Positions carry meaning: fromUnit and toUnit index these arrays, the factor tables must follow
// the same order, and the first two entries become the default pair.
constexpr ConversionUnit kLength[] = {{"Meters", "m"}, {"Kilometers", "km"}, {"Miles", "mi"},
                                      {"Feet", "ft"}, {"Inches", "in"}, {"Centimeters", "cm"}};
constexpr ConversionUnit kWeight[] = {{"Kilograms", "kg"}, {"Pounds", "lb"}, {"Ounces", "oz"},
                                      {"Grams", "g"}, {"Stones", "st"}};
// result() tests these positions directly: 1 is Fahrenheit, 2 is Kelvin, anything else counts as
// Celsius.
constexpr ConversionUnit kTemperature[] = {{"Celsius", "\u00B0C"}, {"Fahrenheit", "\u00B0F"}, {"Kelvin", "K"}};
constexpr ConversionUnit kSpeed[] = {{"km/h", "km/h"}, {"mph", "mph"}, {"m/s", "m/s"}, {"knots", "kn"}};

// Only the counts are compared, so a unit moved in one table must be moved by hand in the other.
static_assert(std::size(UnitConverter::lengthToMeters) == std::size(kLength));
static_assert(std::size(UnitConverter::weightToKg) == std::size(kWeight));
static_assert(std::size(UnitConverter::speedToKmh) == std::size(kSpeed));

std::span<const double> factors(ConversionCategory category)
{
    switch (category) {
    case ConversionCategory::length: return UnitConverter::lengthToMeters;
    case ConversionCategory::weight: return UnitConverter::weightToKg;
    case ConversionCategory::speed: return UnitConverter::speedToKmh;
    case ConversionCategory::temperature: break;
    }
    return {};
}

bool validIndex(int index, std::size_t count)
{
    return index >= 0 && std::size_t(index) < count;
}

} // namespace

namespace ConversionCategories {

std::span<const ConversionCategory> all()
{
    return kAll;
}

std::string_view toString(ConversionCategory category)
{
    switch (category) {
    case ConversionCategory::length: return "Length";
    case ConversionCategory::weight: return "Weight";
    case ConversionCategory::temperature: return "Temp";
    case ConversionCategory::speed: return "Speed";
    }
    return "Length";
}

// The match is exact: "Temp" is found, "Temperature" gives nullopt.
std::optional<ConversionCategory> fromString(std::string_view text)
{
    for (const auto category : kAll)
        if (toString(category) == text)
            return category;
    return std::nullopt;
}

} // namespace ConversionCategories

std::span<const ConversionUnit> UnitConverter::units(ConversionCategory category)
{
    switch (category) {
    case ConversionCategory::length: return kLength;
    case ConversionCategory::weight: return kWeight;
    case ConversionCategory::temperature: return kTemperature;
    case ConversionCategory::speed: return kSpeed;
    }
    return kLength;
}

std::optional<double> UnitConverter::inputNumber() const
{
    // "nan", "inf" and numbers beyond the double range read as non-finite values: not a length.
    const auto read = CNumberText::parseWhole(inputValue);
    if (!read || !std::isfinite(*read))
        return std::nullopt;
    return read;
}

double UnitConverter::result() const
{
    const auto read = inputNumber();
    if (!read)
        return 0;
    const double v = *read;
    // Returns the input untouched, without the rounding a trip through the factors could add.
    if (fromUnit == toUnit)
        return v;
    // 212 °F to Kelvin: (212 - 32) * 5 / 9 = 100 °C, then 100 + 273.15 = 373.15.
    if (category == ConversionCategory::temperature) {
        double celsius = v;
        if (fromUnit == 1)
            celsius = (v - 32) * 5 / 9;
        else if (fromUnit == 2)
            celsius = v - 273.15;
        if (toUnit == 2)
            return celsius + 273.15;
        if (toUnit == 1)
            return celsius * 9 / 5 + 32;
        return celsius;
    }
    // The units are kept valid by every change of category; a bad index still never reads
    // outside the table.
    const auto table = factors(category);
    if (!validIndex(fromUnit, table.size()) || !validIndex(toUnit, table.size()))
        return 0;
    return v * table[std::size_t(fromUnit)] / table[std::size_t(toUnit)];
}

std::string UnitConverter::formatResult(double value)
{
    // The sign plays no part in choosing the precision, and the limits apply before rounding:
    // 999.996 still gets two decimals.
    const double magnitude = std::fabs(value);
    // From ten million up the fixed form outgrows the tile's result line: scientific instead.
    if (magnitude >= kScientificFrom)
        return CNumberText::scientific(value, 3);
    if (magnitude >= 1000)
        return CNumberText::fixed(value, 1);
    if (magnitude >= 1)
        return CNumberText::fixed(value, 2);
    return CNumberText::fixed(value, 4);
}

std::string UnitConverter::resultText() const
{
    return formatResult(result());
}

void UnitConverter::selectCategory(ConversionCategory newCategory)
{
    category = newCategory;
    fromUnit = 0;
    // The second unit, index 1, or index 0 if a category had a single unit.
    toUnit = int(std::min<std::size_t>(units(newCategory).size(), 2)) - 1;
}

void UnitConverter::nextCategory()
{
    const auto cases = ConversionCategories::all();
    const auto found = std::find(cases.begin(), cases.end(), category);
    // Wraps around: speed is at 3, and (3 + 1) % 4 leads back to length at 0.
    const std::size_t position = found == cases.end() ? 0 : std::size_t(found - cases.begin());
    selectCategory(cases[(position + 1) % cases.size()]);
}

void UnitConverter::swapUnits()
{
    std::swap(fromUnit, toUnit);
    // Adds up instead of flipping between two values: two swaps add 360.
    swapRotation += 180;
}
