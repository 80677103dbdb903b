#pragma once
// A named set of six colour roles. Every colour the program draws comes from the current Theme.
#include "Theme/ThemeColor.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>
#include <vector>

// The six colour roles, in the order of the theme's fields and of the colour editor.
enum class ThemeRole { accent, surface, surfaceElevated, textPrimary, textSecondary, separator };

struct Theme {
    QString id;   // a preset's id, or "custom" once the user edited a colour
    QString name; // the name shown to the user
    ThemeColor accent;          // highlights: selected controls, tints, glows
    ThemeColor surface;         // the notch body
    ThemeColor surfaceElevated; // widget tiles and raised areas such as the settings cards
    ThemeColor textPrimary;
    ThemeColor textSecondary;
    ThemeColor separator;       // separators and rims

    bool operator==(const Theme&) const = default;

    ThemeColor& role(ThemeRole r);
    const ThemeColor& role(ThemeRole r) const;
    // "accent", "surface", … as the roles are named in theme files.
    static QString roleKey(ThemeRole r);
    static constexpr ThemeRole kRoles[] = {ThemeRole::accent,      ThemeRole::surface,
                                           ThemeRole::surfaceElevated, ThemeRole::textPrimary,
                                           ThemeRole::textSecondary, ThemeRole::separator};

    // The 25 built-in presets in their fixed order ("midnight" first), created on first use.
    static const std::vector<Theme>& builtIns();
    // The theme of a fresh installation and the fallback for an unusable theme file: "midnight".
    static Theme defaultTheme();

    // Compact JSON in field order ("id", "name", then the six roles, each
    // {"red","green","blue","opacity"}), numbers written to read back as the same double.
    // Fails (nullopt, reason in `error`) only when a component is not a finite number.
    std::optional<QByteArray> encode(QString* error = nullptr) const;
    // One theme from JSON text whose top level is an object; see fromJson.
    static std::optional<Theme> decode(const QByteArray& json, QString* error = nullptr);
    // All eight members must be present with the right kind ("id" and "name" strings, the roles
    // colour objects with four numbers); other members are ignored. Anything missing or mistyped
    // fails the whole theme.
    static std::optional<Theme> fromJson(const QJsonObject& object, QString* error = nullptr);
};
