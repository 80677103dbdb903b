#pragma once
// The usage graph tile ("usagegraph"): the CPU load and memory share of the last two minutes as
// two overlaid line charts over a faint grid, with a legend of the current values. It draws the
// shared SystemHistoryStore and takes no readings itself.
#include "Widgets/WidgetMetadata.h"

#include <QColor>
#include <QString>

struct UsageGraphWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // The memory series' colour.
    static QColor ramColor() { return QColor::fromRgbF(0.36f, 0.82f, 0.92f, 1.0f); }
    // value × 100 rounded (halves away from zero), with "%": 0.125 gives "13%".
    static QString legendText(double value);
    // Where a grid label for fraction `f` is centred in a chart `height` high: on its line, but
    // kept 6 points inside the top and bottom edges.
    static double labelCentreY(double f, double height);
};
