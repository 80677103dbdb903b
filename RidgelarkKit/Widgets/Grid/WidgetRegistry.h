#pragma once
// The widget kinds of the program, in the order the add-widget gallery shows them.
//
// The gallery order is fixed for all 45 kinds; the registry lists the kinds that are built, in
// that order. A widget source adds its kind by filling in its definition function at the kind's
// row of the gallery table in WidgetRegistry.cpp; registerDefinition() adds one at run time.
// Lookups are thread-safe; the first use builds the table once.
#include "Widgets/Grid/WidgetMetadata.h"

#include <QString>
#include <vector>

class WidgetRegistry {
public:
    WidgetRegistry() = delete;

    // All 45 kinds in gallery order, built or not.
    static const std::vector<QString>& galleryKinds();
    // The kind's index in galleryKinds(), −1 for a kind outside the gallery.
    static int galleryPosition(const QString& kind);

    // The definitions of the built kinds, in gallery order.
    static std::vector<WidgetDefinition> definitions();
    // The definition whose kind equals `kind` exactly (case-sensitive), nullptr when there is
    // none. The pointer stays valid for the life of the process.
    static const WidgetDefinition* definition(const QString& kind);

    // Adds a definition at its kind's gallery position. Refused (false and one log line) when the
    // kind is not in the gallery or already registered, when it has no makeView, or when its
    // default size is not one of its allowed sizes.
    static bool registerDefinition(WidgetDefinition definition);
};
