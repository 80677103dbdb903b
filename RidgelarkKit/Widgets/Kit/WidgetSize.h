#pragma once
// The tile sizes of the widget grid, each a rectangle of colSpan × rowSpan cells.
#include <QString>
#include <array>
#include <optional>

template <typename Enum>
std::optional<Enum> fromString(const QString& text);

enum class WidgetSize { small, tall, wide, large, banner, wideTall, huge };

// The stored form: "small", "tall", "wide", "large", "banner", "wideTall", "huge".
QString toString(WidgetSize size);
template <>
std::optional<WidgetSize> fromString<WidgetSize>(const QString& text);
inline std::optional<WidgetSize> widgetSizeFromString(const QString& text) { return fromString<WidgetSize>(text); }

int colSpan(WidgetSize size);
int rowSpan(WidgetSize size);
inline int columns(WidgetSize size) { return colSpan(size); }
inline int rows(WidgetSize size) { return rowSpan(size); }
// The label in menus, e.g. "Small (1×1)" and "Big (3×2)".
QString menuTitle(WidgetSize size);
// Every size, in declaration order.
const std::array<WidgetSize, 7>& allWidgetSizes();
