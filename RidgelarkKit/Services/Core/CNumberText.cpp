#include "Services/Core/CNumberText.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace CNumberText {
namespace {

locale_t cLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

bool isCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// to_chars writes as printf does in the C locale; a NaN with its sign bit set (what x86 makes of
// inf − inf) would read "-nan", which is not a number's sign worth showing.
std::string write(double value, std::chars_format format, int precision)
{
    if (std::isnan(value))
        return "nan";
    char buffer[400]; // "%.Nf" of the largest double needs 309 digits before the point
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return "nan";
    return std::string(buffer, result.ptr);
}

} // namespace

std::optional<double> parseWhole(std::string_view text)
{
    if (text.empty() || isCSpace(text.front()))
        return std::nullopt;
    const std::string copy(text); // strtod needs a terminated string
    const locale_t locale = cLocale();
    if (!locale)
        return std::nullopt;
    char* end = nullptr;
    const double value = strtod_l(copy.c_str(), &end, locale);
    if (end != copy.c_str() + copy.size())
        return std::nullopt; // nothing read, something left over, or an embedded NUL
    return value;
}

std::string general(double value)
{
    return write(value, std::chars_format::general, 6);
}

std::string fixed(double value, int decimals)
{
    return write(value, std::chars_format::fixed, decimals < 0 ? 0 : (decimals > 20 ? 20 : decimals));
}

QString fixedText(double value, int decimals)
{
    return QString::fromStdString(fixed(value, decimals));
}

QString signedFixedText(double value, int decimals)
{
    const QString text = fixedText(value, decimals);
    return text.startsWith(QLatin1Char('-')) ? text : QLatin1Char('+') + text;
}

std::string scientific(double value, int decimals)
{
    return write(value, std::chars_format::scientific, decimals < 0 ? 0 : (decimals > 20 ? 20 : decimals));
}

} // namespace CNumberText
