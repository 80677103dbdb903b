#pragma once
// One colour role of a theme: red, green, blue and opacity in sRGB. Values are kept exactly as
// given (nothing is clamped or checked); only color() limits them to 0…1 for drawing.
#include <QColor>
#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <optional>

struct ThemeColor {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    // Equal when all four components compare equal as doubles (0 == -0, NaN never equal).
    bool operator==(const ThemeColor&) const = default;

    // A colour from a hexadecimal text such as "#0A84FF" and a separate opacity. Surrounding white
    // space and one leading "#" are dropped, then the number is read like a hex scanner reads it
    // (see scanHex); only its low 24 bits make the colour. Never fails: no digits give black.
    static ThemeColor fromHex(QStringView hex, double opacity);

    // Reads the unsigned hexadecimal number at the start of `text`: leading white space is
    // skipped, an optional "0x"/"0X" prefix is accepted, reading stops at the first non-hex
    // character. No digits give 0; a number too large for 64 bits gives all bits set.
    static quint64 scanHex(QStringView text);

    // The colour a picker delivers, converted to sRGB and taken as it comes (no clamping).
    // An invalid colour gives opaque white.
    // 8-bit components arrive exactly (18 gives 18 / 255).
    static ThemeColor fromColor(const QColor& color);
    // What a picker's colour makes of `old`: only the components the user changed take the
    // picked value; a component that still draws as it did keeps its stored value.
    static ThemeColor edited(const ThemeColor& old, const QColor& picked);

    // The drawable sRGB colour. Components outside 0…1 are clamped here (NaN draws as 0).
    QColor color() const;
    // color() with its opacity multiplied by `factor`.
    QColor color(double factor) const;

    // {"red":…,"green":…,"blue":…,"opacity":…}. The coder that writes theme files keeps the field
    // order itself (see Theme::encode).
    QJsonObject toJson() const;
    // All four members must be present and numbers (finite); anything else fails.
    static std::optional<ThemeColor> fromJson(const QJsonValue& value, QString* error = nullptr);
};

// Hash over the four components in order; both zeros hash alike.
size_t qHash(const ThemeColor& color, size_t seed = 0) noexcept;
