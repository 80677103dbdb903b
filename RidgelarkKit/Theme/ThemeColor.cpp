/*
 * Converts a theme colour between its stored doubles and hex text, QColor and JSON. Values from
 * pickers and files keep their full precision on the way in, and drawable() limits them only when
 * color() makes something to paint with. edited() joins the two sides: it compares what the old
 * colour shows with what the picker reports, so that rounding for display does not creep into the
 * stored numbers.
 */
#include "Theme/ThemeColor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Gives 0 to 15, or -1 for anything else, which scanHex() uses as its stop signal.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// A component as drawn: limited to 0…1, NaN as 0.
float drawable(double v)
{
    // Written as a negation because every comparison with NaN is false: NaN lands here along with
    // zero and negatives, where a plain v <= 0 would let it through.
    if (!(v > 0))
        return 0.0f;
    return v >= 1 ? 1.0f : static_cast<float>(v);
}

std::optional<double> number(const QJsonObject& object, const char* key, QString* error)
{
    const QJsonValue v = object.value(QLatin1String(key));
    if (!v.isDouble()) {
        if (error)
            *error = v.isUndefined() ? QStringLiteral("missing member \"%1\"").arg(QLatin1String(key))
                                     : QStringLiteral("member \"%1\" is not a number").arg(QLatin1String(key));
        return std::nullopt;
    }
    const double d = v.toDouble();
    if (!std::isfinite(d)) {
        if (error)
            *error = QStringLiteral("member \"%1\" is not a finite number").arg(QLatin1String(key));
        return std::nullopt;
    }
    return d;
}

} // namespace

quint64 ThemeColor::scanHex(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    // The prefix counts only when a digit follows it; "0x" alone reads as the number 0.
    if (i + 2 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X') && hexDigit(text[i + 2]) >= 0)
        i += 2;
    quint64 value = 0;
    bool overflow = false;
    for (; i < n; ++i) {
        const int d = hexDigit(text[i]);
        if (d < 0)
            break;
        // A value above max >> 4 has a bit in its top four, which the next shift would push out.
        // Sixteen F digits still fit; a seventeenth sets the flag, and it stays set while the
        // remaining digits are read.
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            overflow = true;
        value = (value << 4) | quint64(d);
    }
    return overflow ? std::numeric_limits<quint64>::max() : value;
}

ThemeColor ThemeColor::fromHex(QStringView hex, double opacity)
{
    QStringView text = hex.trimmed();
    if (text.startsWith(u'#'))
        text = text.mid(1);
    // For "#0A84FF" the bytes are 10, 132 and 255, giving 10/255, 132/255 and 1. Short forms are
    // not expanded: "#FFF" is the number 0x000FFF, so red is 0, green 15/255 and blue 1.
    const quint64 value = scanHex(text);
    return ThemeColor{double((value >> 16) & 255) / 255.0, double((value >> 8) & 255) / 255.0,
                      double(value & 255) / 255.0, opacity};
}

ThemeColor ThemeColor::fromColor(const QColor& color)
{
    if (!color.isValid())
        return ThemeColor{1, 1, 1, 1};
    // Extended colours keep components outside 0…1; every other model converts to sRGB.
    const QColor c = color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    if (!c.isValid())
        return ThemeColor{1, 1, 1, 1};
    if (c.spec() == QColor::ExtendedRgb)
        return ThemeColor{double(c.redF()), double(c.greenF()), double(c.blueF()), double(c.alphaF())};
    // The 16-bit components divided in double precision: exact for every 8-bit value.
    const QRgba64 v = c.rgba64();
    // An 8-bit value n is held as n × 257, and 65535 is 255 × 257, so 18 becomes 4626 / 65535, the
    // same double as 18 / 255.
    return ThemeColor{v.red() / 65535.0, v.green() / 65535.0, v.blue() / 65535.0, v.alpha() / 65535.0};
}

ThemeColor ThemeColor::edited(const ThemeColor& old, const QColor& picked)
{
    ThemeColor fresh = fromColor(picked);
    if (!picked.isValid() || picked.spec() == QColor::ExtendedRgb)
        return fresh;
    const QColor shown = old.color();
    const QRgba64 before = shown.rgba64();
    const QRgba64 after = picked.toRgb().rgba64();
    // The colour panel works in 8-bit steps: a component it reports as an 8-bit value (n × 257)
    // is unchanged when the stored value shows as the same step; finer values compare as they are.
    const auto same = [](quint16 stored, int storedStep, quint16 reported) {
        // Take a stored 0.5, which shows as 8-bit step 128. The panel reports 128 × 257 = 32896,
        // the steps match, and 0.5 is kept instead of becoming 128/255, about 0.502.
        if (reported % 257 == 0)
            return storedStep == reported / 257;
        return stored == reported;
    };
    if (same(before.red(), shown.red(), after.red()))
        fresh.red = old.red;
    if (same(before.green(), shown.green(), after.green()))
        fresh.green = old.green;
    if (same(before.blue(), shown.blue(), after.blue()))
        fresh.blue = old.blue;
    if (same(before.alpha(), shown.alpha(), after.alpha()))
        fresh.opacity = old.opacity;
    return fresh;
}

QColor ThemeColor::color() const
{
    return QColor::fromRgbF(drawable(red), drawable(green), drawable(blue), drawable(opacity));
}

QColor ThemeColor::color(double factor) const
{
    // The stored opacity is limited before the multiplication and the product again after it. An
    // opacity of 1.4 with factor 0.5 therefore draws at 0.5, not 0.7.
    return QColor::fromRgbF(drawable(red), drawable(green), drawable(blue), drawable(drawable(opacity) * factor));
}

QJsonObject ThemeColor::toJson() const
{
    return QJsonObject{{QStringLiteral("red"), red},
                       {QStringLiteral("green"), green},
                       {QStringLiteral("blue"), blue},
                       {QStringLiteral("opacity"), opacity}};
}

std::optional<ThemeColor> ThemeColor::fromJson(const QJsonValue& value, QString* error)
{
    if (!value.isObject()) {
        if (error)
            *error = QStringLiteral("colour is not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    // Each member is read only if the one before it succeeded, so `error` names the first bad one,
    // and a value in `a` proves that all four are set.
    const auto r = number(o, "red", error);
    const auto g = r ? number(o, "green", error) : std::nullopt;
    const auto b = g ? number(o, "blue", error) : std::nullopt;
    const auto a = b ? number(o, "opacity", error) : std::nullopt;
    if (!a)
        return std::nullopt;
    return ThemeColor{*r, *g, *b, *a};
}

size_t qHash(const ThemeColor& c, size_t seed) noexcept
{
    // +0.0 turns -0 into 0, so equal colours hash alike.
    return qHashMulti(seed, c.red + 0.0, c.green + 0.0, c.blue + 0.0, c.opacity + 0.0);
}
