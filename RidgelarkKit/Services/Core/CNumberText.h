#pragma once
// Numbers as text in the C locale, whatever the user's locale is: a point as the decimal
// separator, no grouping. Qt sets the process locale from the environment, so the C library's
// own strtod and printf cannot be used directly for this.
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace CNumberText {
// The whole text read as one floating-point number by the C reader's rules (optional sign,
// digits with a point, optional exponent, the hexadecimal form, "inf"/"infinity"/"nan").
// Empty text, leading white space, or anything left over after the number gives nullopt.
std::optional<double> parseWhole(std::string_view text);
// printf "%g": six significant digits, trailing zeros dropped, exponent form outside 1e-4…1e6.
std::string general(double value);
// printf "%.<decimals>f", with at most 20 decimals.
std::string fixed(double value, int decimals);
// fixed() as a QString, and printf "%+.<decimals>f" (the sign always shown).
QString fixedText(double value, int decimals);
QString signedFixedText(double value, int decimals);
// printf "%.<decimals>e" ("1.235e+29"), with at most 20 decimals.
std::string scientific(double value, int decimals);
}
