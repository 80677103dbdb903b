#pragma once
// The battery health tile ("batteryhealth"): how much of its design capacity the battery still
// holds, as a ring with the percentage coloured by condition, and beside it on wider tiles the
// charge-cycle count. Without a battery it shows "No battery". It reads the battery when built and
// again when it comes on screen; it does not follow the tick.
#include "Services/System/BatteryHealthReader.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>

class RingGauge;
class RollingNumber;

struct BatteryHealthWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    // ≥ 80 the accent colour, 60…79 orange, below 60 red.
    static QColor conditionColor(qint64 healthPercent, const QColor& accent);
    static QString cyclesText(qint64 cycles); // "%lld cycles"
};

class BatteryHealthView : public TileView {
    Q_OBJECT
public:
    BatteryHealthView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                      QWidget* parent = nullptr);
    const std::optional<BatteryHealthSnapshot>& snapshot() const { return snapshot_; }

protected:
    void appeared() override;
    void themeChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(std::optional<BatteryHealthSnapshot> snapshot);
    void relayout();
    double diameter() const { return tileSize() == WidgetSize::small ? 40 : 54; }
    QFont numberFont() const;

    std::optional<BatteryHealthSnapshot> snapshot_;
    RingGauge* ring_ = nullptr;
    RollingNumber* number_ = nullptr;
    QRectF ringRect_;
    QRectF percentRect_;
};
