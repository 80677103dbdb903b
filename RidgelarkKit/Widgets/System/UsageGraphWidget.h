#pragma once
// The usage graph tile ("usagegraph"): the CPU load and memory share of the last two minutes as
// two overlaid line charts over a faint grid, with a legend of the current values. It draws the
// shared SystemHistoryStore and takes no readings itself.
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <QString>

class RollingNumber;
class Sparkline;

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

class UsageGraphView : public TileView {
    Q_OBJECT
public:
    UsageGraphView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                   QWidget* parent = nullptr);

    const RollingNumber* cpuValue() const { return cpuValue_; }
    const RollingNumber* ramValue() const { return ramValue_; }
    const Sparkline* cpuChart() const { return cpuChart_; }
    const Sparkline* ramChart() const { return ramChart_; }
    // Where the legends' dots sit and the chart area, in the view.
    QRectF cpuLegend() const { return cpuLegend_; }
    QRectF ramLegend() const { return ramLegend_; }
    QRectF chartRect() const { return chartRect_; }
    // The grid's labels with their centres, in the view (large tile only).
    std::vector<std::pair<QString, QPointF>> gridLabels() const;

protected:
    void themeChanged() override;
    void appeared() override;
    void disappeared() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void readHistory();
    void relayout();
    // Lays one legend entry out from `x`; returns its width.
    double placeLegend(double x, double y, double rowH, RollingNumber* number, QRectF& dotRect, QRectF& labelRect,
                       const TextLine& label);
    double legendWidth(const TextLine& label, const RollingNumber* number) const;

    RollingNumber* cpuValue_;
    RollingNumber* ramValue_;
    Sparkline* ramChart_;
    Sparkline* cpuChart_;
    TextLine cpuLabel_;
    TextLine ramLabel_;
    TextLine gridTexts_[3]; // 100, 50, 0
    QRectF cpuLegend_;
    QRectF ramLegend_;
    QRectF cpuLabelRect_;
    QRectF ramLabelRect_;
    QRectF chartRect_;
    // Off once the tile left the screen (a kept page of a closed panel): the samples taken
    // meanwhile are read when it is shown again.
    bool following_ = true;
};
