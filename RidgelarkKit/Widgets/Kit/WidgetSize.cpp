/*
 * Ties each tile size to its stored name, its span in grid cells and its menu label, and turns a
 * stored name back into a size. Reading back compares the text with toString() for each entry of
 * allWidgetSizes(), so the two must agree for a size to survive a round trip. The returns after
 * the switches serve values outside the enumeration.
 */
#include "Widgets/Kit/WidgetSize.h"

QString toString(WidgetSize size)
{
    switch (size) {
    case WidgetSize::small: return QStringLiteral("small");
    case WidgetSize::tall: return QStringLiteral("tall");
    case WidgetSize::wide: return QStringLiteral("wide");
    case WidgetSize::large: return QStringLiteral("large");
    case WidgetSize::banner: return QStringLiteral("banner");
    case WidgetSize::wideTall: return QStringLiteral("wideTall");
    case WidgetSize::huge: return QStringLiteral("huge");
    }
    return QStringLiteral("small");
}

template <>
std::optional<WidgetSize> fromString<WidgetSize>(const QString& text)
{
    // The match is exact, case included: "wideTall" is found, while "widetall" or an empty text
    // gives nullopt.
    for (WidgetSize size : allWidgetSizes())
        if (toString(size) == text)
            return size;
    return std::nullopt;
}

int colSpan(WidgetSize size)
{
    // Counts cells across; rowSpan() counts them down. A wideTall is 3 across and 2 down, six
    // cells in all.
    switch (size) {
    case WidgetSize::small:
    case WidgetSize::tall: return 1;
    case WidgetSize::wide:
    case WidgetSize::large: return 2;
    case WidgetSize::banner:
    case WidgetSize::wideTall:
    case WidgetSize::huge: return 3;
    }
    return 1;
}

int rowSpan(WidgetSize size)
{
    switch (size) {
    case WidgetSize::small:
    case WidgetSize::wide:
    case WidgetSize::banner: return 1;
    case WidgetSize::tall:
    case WidgetSize::large:
    case WidgetSize::wideTall: return 2;
    case WidgetSize::huge: return 3;
    }
    return 1;
}

QString menuTitle(WidgetSize size)
{
    switch (size) {
    case WidgetSize::small: return QStringLiteral("Small (1×1)");
    case WidgetSize::tall: return QStringLiteral("Tall (1×2)");
    case WidgetSize::wide: return QStringLiteral("Wide (2×1)");
    case WidgetSize::large: return QStringLiteral("Large (2×2)");
    case WidgetSize::banner: return QStringLiteral("Banner (3×1)");
    case WidgetSize::wideTall: return QStringLiteral("Big (3×2)");
    case WidgetSize::huge: return QStringLiteral("Huge (3×3)");
    }
    return QString();
}

const std::array<WidgetSize, 7>& allWidgetSizes()
{
    // Built on the first call and kept, so the returned reference stays valid. A size missing here
    // cannot be read back by fromString().
    static const std::array<WidgetSize, 7> cases{WidgetSize::small, WidgetSize::tall, WidgetSize::wide,
                                                 WidgetSize::large, WidgetSize::banner, WidgetSize::wideTall,
                                                 WidgetSize::huge};
    return cases;
}
