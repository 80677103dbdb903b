/*
 * Checks UnitConverter from the typed text to the text of the result, and the operations that
 * change its selection. The table test sets category, input and two unit indexes, then reads
 * resultText(), which parses, converts and formats in one call. Units are known only by their
 * position in the category's list, so an index means nothing without its category. The last two
 * tests cover how selections reset, advance and swap, and the category and unit lists behind those
 * indexes.
 */
#include "Services/Tools/UnitConversion.h"

#include <gtest/gtest.h>

namespace {

using C = ConversionCategory;

// One conversion: from and to are positions in the unit list of the category, so for temperature
// 0, 1 and 2 are Celsius, Fahrenheit and kelvin.
struct ConversionCase {
    C category;
    const char* input;
    int from;
    int to;
    const char* text;
};

class UnitConversions : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(UnitConversions, GiveTheResultText)
{
    const auto& c = GetParam();
    UnitConverter converter;
    // The fields are set directly; going through selectCategory() after choosing the units would
    // put them back to 0 and 1.
    converter.category = c.category;
    converter.inputValue = c.input;
    converter.fromUnit = c.from;
    converter.toUnit = c.to;
    // The quotes around the input make blanks and empty text visible in a failure message.
    EXPECT_EQ(converter.resultText(), c.text) << "input '" << c.input << "' " << c.from << "->" << c.to;
}

// The size of the result picks its form: four decimals below 1, two from 1, one from 1000, and
// exponent form from 1e7. Input that is not wholly a finite number gives "0.0000", the same text
// as a real zero. Overflow during conversion is different: 1e308 km is 1e311 m, past the double
// range, and shows "inf". Temperatures need an offset as well as a factor: 212 °F is (212 - 32) ×
// 5 / 9 = 100 °C, or 373.15 K.
INSTANTIATE_TEST_SUITE_P(Table, UnitConversions, ::testing::Values(
    ConversionCase{C::length, "1", 0, 1, "0.0010"},            // the fresh tile: metres to kilometres
    ConversionCase{C::length, "1.5", 1, 0, "1500.0"},
    ConversionCase{C::length, "1,5", 1, 0, "0.0000"},          // a comma is not a decimal separator
    ConversionCase{C::length, " 1", 1, 0, "0.0000"},           // leading and trailing blanks
    ConversionCase{C::length, "1 ", 1, 0, "0.0000"},
    ConversionCase{C::length, "\t1", 1, 0, "0.0000"},
    ConversionCase{C::length, "", 1, 0, "0.0000"},
    ConversionCase{C::length, "1 km", 1, 0, "0.0000"},
    ConversionCase{C::length, "1e3", 0, 0, "1000.0"},          // exponent form; same unit: as read
    ConversionCase{C::temperature, "1e3", 1, 1, "1000.0"},
    ConversionCase{C::length, "-2", 1, 0, "-2000.0"},
    ConversionCase{C::length, "+2", 1, 0, "2000.0"},
    ConversionCase{C::length, "0x10", 0, 0, "16.00"},          // the C reader's hexadecimal form
    ConversionCase{C::length, "1", 2, 3, "5280.0"},
    ConversionCase{C::length, "1609.344", 0, 0, "1609.3"},
    ConversionCase{C::length, "12.5", 0, 0, "12.50"},
    ConversionCase{C::length, "0.001", 0, 0, "0.0010"},
    ConversionCase{C::length, "1000", 0, 0, "1000.0"},         // range limits: 1000 and 1 included
    ConversionCase{C::length, "1", 0, 0, "1.00"},
    ConversionCase{C::length, "-0.5", 0, 0, "-0.5000"},        // absolute value decides the range
    ConversionCase{C::length, "1234567.8", 0, 0, "1234567.8"},
    ConversionCase{C::length, "9999999.9", 0, 0, "9999999.9"},
    ConversionCase{C::length, "1e7", 0, 0, "1.000e+07"},       // long results in scientific form
    ConversionCase{C::length, "1.23e29", 1, 1, "1.230e+29"},
    ConversionCase{C::length, "-1.23e29", 1, 0, "-1.230e+32"},
    ConversionCase{C::length, "1e308", 1, 4, "inf"},           // finite input beyond the double range
    ConversionCase{C::length, "nan", 0, 0, "0.0000"},          // not numbers to convert
    ConversionCase{C::length, "-nan", 0, 1, "0.0000"},
    ConversionCase{C::length, "inf", 0, 0, "0.0000"},
    ConversionCase{C::length, "-Infinity", 1, 0, "0.0000"},
    ConversionCase{C::length, "1e999", 0, 0, "0.0000"},
    ConversionCase{C::weight, "1", 4, 1, "14.00"},
    ConversionCase{C::weight, "1", 0, 3, "1000.0"},
    ConversionCase{C::temperature, "-40", 0, 1, "-40.00"},
    ConversionCase{C::temperature, "0", 2, 0, "-273.15"},
    ConversionCase{C::temperature, "100", 0, 2, "373.15"},
    ConversionCase{C::temperature, "1", 0, 1, "33.80"},
    ConversionCase{C::temperature, "212", 1, 2, "373.15"},
    ConversionCase{C::speed, "1", 2, 0, "3.60"},               // the base is km/h
    ConversionCase{C::speed, "100", 1, 0, "160.93"},           // mph is 1.60934 km/h
    ConversionCase{C::speed, "10", 3, 0, "18.52"}
));

TEST(UnitConverter, SelectionOperations)
{
    UnitConverter converter;
    EXPECT_EQ(converter.category, C::length);
    EXPECT_EQ(converter.inputValue, "1");

    // Values away from the initial ones, so that the reset of the units, and the input staying as
    // it is, can be seen.
    converter.inputValue = "7";
    converter.fromUnit = 4;
    converter.toUnit = 2;
    converter.selectCategory(C::length); // the current category still resets the units
    EXPECT_EQ(converter.fromUnit, 0);
    EXPECT_EQ(converter.toUnit, 1);

    // The walk starts from length, so the fourth step shows that the categories wrap around to the
    // first.
    const C order[] = {C::weight, C::temperature, C::speed, C::length};
    for (const C expected : order) {
        // Set again in each round; otherwise the units would already be 0 and 1 and a missing
        // reset would go unnoticed.
        converter.fromUnit = 1;
        converter.toUnit = 0;
        converter.nextCategory();
        EXPECT_EQ(converter.category, expected);
        EXPECT_EQ(converter.fromUnit, 0);
        EXPECT_EQ(converter.toUnit, 1);
    }
    EXPECT_EQ(converter.inputValue, "7"); // no category change touches the input

    converter.toUnit = 3;
    converter.swapUnits();
    EXPECT_EQ(converter.fromUnit, 3);
    EXPECT_EQ(converter.toUnit, 0);
    // The rotation grows by 180 with each swap and is not reduced to a single turn: the second
    // swap restores the units but leaves 360, not 0.
    EXPECT_EQ(converter.swapRotation, 180);
    converter.swapUnits();
    EXPECT_EQ(converter.fromUnit, 0);
    EXPECT_EQ(converter.toUnit, 3);
    EXPECT_EQ(converter.swapRotation, 360);
}

TEST(UnitConverter, CategoriesAndUnits)
{
    // The rows follow the order of ConversionCategories::all(), since both are read with the same
    // index below. The units column also gives the valid indexes: 6 means 0 to 5.
    const struct {
        C category;
        const char* raw;
        std::size_t units;
        const char* firstAbbr;
        const char* secondAbbr;
    } rows[] = {
        {C::length, "Length", 6, "m", "km"},
        {C::weight, "Weight", 5, "kg", "lb"},
        {C::temperature, "Temp", 3, "\u00B0C", "\u00B0F"},
        {C::speed, "Speed", 4, "km/h", "mph"},
    };
    // An assertion that stops the test, because the loop would otherwise index past the end of a
    // shorter list.
    ASSERT_EQ(ConversionCategories::all().size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const auto& row = rows[i];
        EXPECT_EQ(ConversionCategories::all()[i], row.category);
        EXPECT_EQ(ConversionCategories::toString(row.category), row.raw);
        EXPECT_EQ(ConversionCategories::fromString(row.raw), row.category);
        const auto units = UnitConverter::units(row.category);
        // Stops here on a wrong count, before the first two entries are read.
        ASSERT_EQ(units.size(), row.units) << row.raw;
        EXPECT_EQ(units[0].abbr, row.firstAbbr);
        EXPECT_EQ(units[1].abbr, row.secondAbbr);
    }
    // Names must match exactly, including case and blanks. The stored name for temperature is
    // "Temp", so the full word is refused.
    for (const char* text : {"length", "Temperature", "", " Speed"})
        EXPECT_FALSE(ConversionCategories::fromString(text)) << text;
}

} // namespace
