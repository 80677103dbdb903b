/*
 * Builds the fixed list of preset themes and turns a theme into JSON text and back. Reading goes
 * from the text through decode() to fromJson(), which fills the strings itself and hands each
 * role's value to ThemeColor; encode() goes the other way. Both walk kRoles and take the member
 * names from roleKey(), so the two directions agree on which roles exist and what they are called.
 * A failure on either path gives nullopt and, when the caller passed a pointer, a reason; no
 * partly filled theme gets out.
 */
#include "Theme/Theme.h"

#include "Platform/Files/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <cmath>

namespace {

// The literal carries only red, green and blue; the opacity stands beside it. For example,
// c(u"#FFFFFF", 0.55) is white at 55 percent opacity.
ThemeColor c(const char16_t* hex, double opacity)
{
    return ThemeColor::fromHex(QStringView(hex), opacity);
}

// The braces fill Theme by position, not by name, so the columns must follow the order of its
// fields; two swapped colours would still compile. The first entry matters too, since
// defaultTheme() takes the front of this list. Ids should stay distinct, because
// ThemeStore::selectPalette() stops at the first match.
std::vector<Theme> makeBuiltIns()
{
    // id, name, accent, surface, surfaceElevated, textPrimary, textSecondary, separator
    return {
        {QStringLiteral("midnight"), QStringLiteral("Midnight"), c(u"#0A84FF", 1.0), c(u"#0B0B0F", 0.96), c(u"#FFFFFF", 0.08), c(u"#FFFFFF", 0.92), c(u"#FFFFFF", 0.55), c(u"#FFFFFF", 0.1)},
        {QStringLiteral("graphite"), QStringLiteral("Graphite"), c(u"#5E5CE6", 1.0), c(u"#17171A", 0.96), c(u"#FFFFFF", 0.07), c(u"#FFFFFF", 0.92), c(u"#FFFFFF", 0.55), c(u"#FFFFFF", 0.1)},
        {QStringLiteral("ocean"), QStringLiteral("Ocean"), c(u"#32D0E0", 1.0), c(u"#0A1A24", 0.96), c(u"#64D2FF", 0.09), c(u"#EAFBFF", 0.95), c(u"#EAFBFF", 0.55), c(u"#64D2FF", 0.14)},
        {QStringLiteral("sand"), QStringLiteral("Sand"), c(u"#FF9F0A", 1.0), c(u"#1F1813", 0.96), c(u"#FFFFFF", 0.07), c(u"#FFF8F0", 0.92), c(u"#FFF8F0", 0.55), c(u"#FFFFFF", 0.1)},
        {QStringLiteral("rose"), QStringLiteral("Rose"), c(u"#FF375F", 1.0), c(u"#1B0E13", 0.96), c(u"#FFFFFF", 0.08), c(u"#FFF0F3", 0.93), c(u"#FFF0F3", 0.55), c(u"#FFFFFF", 0.1)},
        {QStringLiteral("forest"), QStringLiteral("Forest"), c(u"#30D158", 1.0), c(u"#0C1710", 0.96), c(u"#9BE6B0", 0.08), c(u"#F0FFF4", 0.93), c(u"#F0FFF4", 0.55), c(u"#FFFFFF", 0.1)},
        {QStringLiteral("grape"), QStringLiteral("Grape"), c(u"#BF5AF2", 1.0), c(u"#15101F", 0.96), c(u"#D9B8FF", 0.08), c(u"#F7F0FF", 0.93), c(u"#F7F0FF", 0.55), c(u"#FFFFFF", 0.1)},
        {QStringLiteral("slate"), QStringLiteral("Slate"), c(u"#A0A0A8", 1.0), c(u"#141416", 0.96), c(u"#FFFFFF", 0.06), c(u"#FFFFFF", 0.9), c(u"#FFFFFF", 0.5), c(u"#FFFFFF", 0.1)},
        {QStringLiteral("sunset"), QStringLiteral("Sunset Glow"), c(u"#FF5E62", 1.0), c(u"#1A0F2E", 0.96), c(u"#E0C3FC", 0.08), c(u"#FFF0FA", 0.93), c(u"#D0BBD0", 0.6), c(u"#E0C3FC", 0.12)},
        {QStringLiteral("aurora"), QStringLiteral("Aurora Green"), c(u"#00F2FE", 1.0), c(u"#051C1A", 0.96), c(u"#00F2FE", 0.07), c(u"#E6F9F8", 0.93), c(u"#9BE6E1", 0.6), c(u"#00F2FE", 0.12)},
        {QStringLiteral("solar"), QStringLiteral("Solar Amber"), c(u"#FFB300", 1.0), c(u"#1F140C", 0.96), c(u"#FFD54F", 0.08), c(u"#FFFDEE", 0.93), c(u"#D1C3B2", 0.6), c(u"#FFB300", 0.12)},
        {QStringLiteral("cyber"), QStringLiteral("Cyber Neon"), c(u"#FF007F", 1.0), c(u"#09090C", 0.97), c(u"#00FFFF", 0.09), c(u"#FFFFFF", 0.95), c(u"#8C92AC", 0.6), c(u"#00FFFF", 0.15)},
        {QStringLiteral("frosty"), QStringLiteral("Glacier Blue"), c(u"#00D2FF", 1.0), c(u"#0A1521", 0.96), c(u"#E6F4F8", 0.08), c(u"#F0F8FF", 0.93), c(u"#A5C3D6", 0.6), c(u"#00D2FF", 0.12)},
        {QStringLiteral("vaporwave"), QStringLiteral("Vaporwave"), c(u"#FF71CE", 1.0), c(u"#160B2E", 0.97), c(u"#B967FF", 0.1), c(u"#FFF0FC", 0.94), c(u"#C9A0DC", 0.6), c(u"#FF71CE", 0.14)},
        {QStringLiteral("obsidian"), QStringLiteral("Obsidian"), c(u"#E8E8E8", 1.0), c(u"#050505", 0.98), c(u"#FFFFFF", 0.05), c(u"#FAFAFA", 0.92), c(u"#808080", 0.58), c(u"#FFFFFF", 0.07)},
        {QStringLiteral("tokyo_drift"), QStringLiteral("Tokyo Drift"), c(u"#FE4365", 1.0), c(u"#0D0221", 0.97), c(u"#0ABDC6", 0.1), c(u"#EAFFFF", 0.95), c(u"#0ABDC6", 0.55), c(u"#FE4365", 0.16)},
        {QStringLiteral("arctic_haze"), QStringLiteral("Arctic Haze"), c(u"#88C8F7", 1.0), c(u"#101820", 0.96), c(u"#C5E4FF", 0.07), c(u"#E8F4FD", 0.93), c(u"#7DA8C4", 0.58), c(u"#88C8F7", 0.1)},
        {QStringLiteral("lava_flow"), QStringLiteral("Lava Flow"), c(u"#FF4500", 1.0), c(u"#1A0800", 0.97), c(u"#FF6B35", 0.1), c(u"#FFF0E6", 0.94), c(u"#CC7A5C", 0.58), c(u"#FF4500", 0.15)},
        {QStringLiteral("phantom"), QStringLiteral("Phantom"), c(u"#7B68EE", 1.0), c(u"#0C0C14", 0.97), c(u"#9B89F5", 0.08), c(u"#F0EEFF", 0.93), c(u"#8E84B8", 0.58), c(u"#7B68EE", 0.12)},
        {QStringLiteral("sakura"), QStringLiteral("Sakura"), c(u"#FFB7C5", 1.0), c(u"#1A0F14", 0.96), c(u"#FFD6E0", 0.08), c(u"#FFF5F7", 0.93), c(u"#D4A0B0", 0.6), c(u"#FFB7C5", 0.12)},
        {QStringLiteral("emerald_city"), QStringLiteral("Emerald City"), c(u"#50C878", 1.0), c(u"#071210", 0.97), c(u"#50C878", 0.09), c(u"#E8FFF0", 0.93), c(u"#78B898", 0.6), c(u"#50C878", 0.12)},
        {QStringLiteral("moondust"), QStringLiteral("Moondust"), c(u"#C0C0D0", 1.0), c(u"#0E0E16", 0.97), c(u"#D0D0E0", 0.06), c(u"#EEEEF5", 0.9), c(u"#8888A0", 0.55), c(u"#C0C0D0", 0.1)},
        {QStringLiteral("infrared"), QStringLiteral("Infrared"), c(u"#FF1744", 1.0), c(u"#120508", 0.97), c(u"#FF1744", 0.08), c(u"#FFE8EC", 0.94), c(u"#B05060", 0.6), c(u"#FF1744", 0.14)},
        {QStringLiteral("deep_space"), QStringLiteral("Deep Space"), c(u"#6C63FF", 1.0), c(u"#020215", 0.98), c(u"#4840BB", 0.1), c(u"#E6E4FF", 0.93), c(u"#7A75B0", 0.58), c(u"#6C63FF", 0.12)},
        {QStringLiteral("caramel"), QStringLiteral("Caramel"), c(u"#D4A06A", 1.0), c(u"#1A140E", 0.97), c(u"#E8C89C", 0.08), c(u"#FFF8EF", 0.93), c(u"#B8A088", 0.58), c(u"#D4A06A", 0.12)},
    };
}

} // namespace

// Gives the field itself by reference, so fromJson() and ThemeStore::setColorRole() can assign
// through it. The reference is good only as long as this theme lives.
ThemeColor& Theme::role(ThemeRole r)
{
    switch (r) {
    case ThemeRole::accent: return accent;
    case ThemeRole::surface: return surface;
    case ThemeRole::surfaceElevated: return surfaceElevated;
    case ThemeRole::textPrimary: return textPrimary;
    case ThemeRole::textSecondary: return textSecondary;
    case ThemeRole::separator: return separator;
    }
    // Reached only by a value outside the enumerators, such as a cast integer. A reference has to
    // refer to something, so accent is returned.
    return accent;
}

const ThemeColor& Theme::role(ThemeRole r) const
{
    // The other overload only selects a member and writes nothing, so dropping const here modifies
    // no object, and the switch is written once. The caller gets the result as const again.
    return const_cast<Theme*>(this)->role(r);
}

// These strings are part of the file format: encode() writes them and fromJson() looks them up.
// Renaming one makes files saved earlier lack that role, and fromJson() then rejects the whole
// theme.
QString Theme::roleKey(ThemeRole r)
{
    switch (r) {
    case ThemeRole::accent: return QStringLiteral("accent");
    case ThemeRole::surface: return QStringLiteral("surface");
    case ThemeRole::surfaceElevated: return QStringLiteral("surfaceElevated");
    case ThemeRole::textPrimary: return QStringLiteral("textPrimary");
    case ThemeRole::textSecondary: return QStringLiteral("textSecondary");
    case ThemeRole::separator: return QStringLiteral("separator");
    }
    return QString();
}

const std::vector<Theme>& Theme::builtIns()
{
    // C++ runs this initialisation once, even when several threads arrive together. Later calls
    // return the same vector, so references into it stay valid until static objects are destroyed
    // at exit.
    static const std::vector<Theme> presets = makeBuiltIns();
    return presets;
}

Theme Theme::defaultTheme()
{
    // Returned as a copy, so the caller may change it without touching the presets. front() relies
    // on the list not being empty.
    return builtIns().front();
}

std::optional<QByteArray> Theme::encode(QString* error) const
{
    JsonWriter w;
    w.beginObject();
    w.key(QStringLiteral("id")).string(id);
    w.key(QStringLiteral("name")).string(name);
    for (ThemeRole r : kRoles) {
        const ThemeColor& col = role(r);
        w.key(roleKey(r)).beginObject();
        // The && chain stops at the first refused number, so no further key is written after it.
        // If green is infinite, for instance, blue and opacity are skipped and the half-built text
        // is dropped with the writer.
        bool ok = w.key(QStringLiteral("red")).number(col.red);
        ok = ok && w.key(QStringLiteral("green")).number(col.green);
        ok = ok && w.key(QStringLiteral("blue")).number(col.blue);
        ok = ok && w.key(QStringLiteral("opacity")).number(col.opacity);
        if (!ok) {
            if (error)
                *error = QStringLiteral("the colour \"%1\" has a component that is not a finite number").arg(roleKey(r));
            return std::nullopt;
        }
        w.endObject();
    }
    w.endObject();
    return w.bytes();
}

std::optional<Theme> Theme::decode(const QByteArray& json, QString* error)
{
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // Text that does not parse ends here with the parser's own message. Valid JSON with another
    // top level, such as [1, 2], passes this test and is caught by the next one.
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = parseError.errorString();
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("the theme is not a JSON object");
        return std::nullopt;
    }
    return fromJson(doc.object(), error);
}

std::optional<Theme> Theme::fromJson(const QJsonObject& object, QString* error)
{
    Theme theme;
    // Pairs each key with the address of the string it fills, so both go through one check. An
    // absent key gives an undefined value, which is not a string either, hence the shared message.
    // An empty string is accepted.
    for (auto [key, field] : {std::pair{"id", &theme.id}, std::pair{"name", &theme.name}}) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (!v.isString()) {
            if (error)
                *error = QStringLiteral("member \"%1\" is missing or not a string").arg(QLatin1String(key));
            return std::nullopt;
        }
        *field = v.toString();
    }
    for (ThemeRole r : kRoles) {
        QString reason;
        // A missing role arrives as an undefined value and fails as not being an object. The
        // role's name is put before the reason, giving for example: "accent": missing member
        // "red".
        const auto col = ThemeColor::fromJson(object.value(roleKey(r)), &reason);
        if (!col) {
            if (error)
                *error = QStringLiteral("\"%1\": %2").arg(roleKey(r), reason);
            return std::nullopt;
        }
        theme.role(r) = *col;
    }
    return theme;
}
