#pragma once
// The layout of all widget pages and its file form, grid.json:
//   {"instances":[{"id":"<UUID>","kind":"clock","size":"wide","order":0,"page":0,"col":0,"row":0,
//                  "settings":{...}}],"pageCount":1}
// "settings" is written only when the instance has settings. On reading, "order" and "page"
// default to 0, "col" and "row" to −1 and "pageCount" to 1; a missing required key, a value of
// the wrong type, an id that is no 8-4-4-4-12 UUID, an unknown size or a number out of range
// makes the whole file unreadable.
#include "Widgets/Kit/WidgetInstance.h"

#include <QByteArray>
#include <optional>
#include <vector>

struct GridLayout {
    static constexpr int kColumns = 6;
    static constexpr int kMaxRows = 8;
    // Pages are 0 … kMaxPageCount − 1; a file naming more is unreadable.
    static constexpr int kMaxPageCount = 100;

    std::vector<WidgetInstance> instances; // in the order they were added
    int pageCount = 1;

    bool operator==(const GridLayout&) const = default;

    // The first-run layout: clock, weather, battery and temperature filling row 0 of page 0,
    // each with a fresh id.
    static GridLayout defaultLayout();

    // Compact JSON with the keys in the order above; ids in upper case.
    QByteArray toJson() const;
    // nullopt when the bytes are no readable layout.
    static std::optional<GridLayout> fromJson(const QByteArray& bytes);
};

// An id written as 8-4-4-4-12 hexadecimal digits (either case), nothing else.
std::optional<QUuid> strictUuid(const QString& text);
// The canonical upper-case form.
QString uuidString(const QUuid& id);
