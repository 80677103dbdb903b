#pragma once
// One widget placed on a page of the grid.
#include "Widgets/Kit/WidgetSize.h"

#include <QString>
#include <QUuid>
#include <map>
#include <optional>

struct WidgetInstance {
    QUuid id;                  // identity for the instance's whole life
    QString kind;              // a registry kind; may be one the registry does not know
    WidgetSize size = WidgetSize::small;
    int order = 0;             // creation sequence, tie-break when placements are repaired
    int page = 0;              // from 0
    int col = -1;              // top-left cell, 0…5 when placed, −1 when unplaced
    int row = -1;              // top-left cell, 0…7 when placed, −1 when unplaced
    std::optional<std::map<QString, QString>> settings; // the kind's own settings; none for a new instance

    bool isPlaced() const { return col >= 0 && row >= 0; }
    bool operator==(const WidgetInstance&) const = default;
};
