#pragma once
// The battery tile ("battery"): the charge in a ring with a pulsing bolt while charging; the wide
// tile adds a title and a detail line, the large one a header with the power source, the detail
// line and a charge bar. A per-tile colour mode ("colorMode": "dynamic" or "theme") picks the tint;
// the settings side edits it. The tile reads the battery when built and on every tick while shown.
#include "Services/System/BatteryReader.h"
#include "Widgets/Kit/TileSettingsView.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"
#include "Widgets/Kit/PhaseClock.h"

#include <QColor>
#include <QTimer>

class RingGauge;
class RollingNumber;

struct BatteryWidget {
    static constexpr const char* kColorModeKey = "colorMode";
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // The colour mode of a tile: only the exact text "theme" is the theme mode.
    static bool themeMode(const std::optional<WidgetInstance>& instance);
    static QColor resolveTint(const BatterySnapshot& snapshot, const QColor& accent, const QColor& normal,
                              bool themeMode);
    static QString detail(const BatterySnapshot& snapshot);
    // 0 for a missing reading, otherwise percent / 100 (not limited above).
    static double fraction(const BatterySnapshot& snapshot);
    // "—" for a missing reading, otherwise the percentage in digits.
    static QString numberText(const BatterySnapshot& snapshot);
    // The width of the charge bar's fill within a track `available` points wide: at least 4 points,
    // never beyond the track.
    static double barWidth(double available, double fraction);
};

class BatteryWidgetView : public TileView {
    Q_OBJECT
public:
    BatteryWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                      QWidget* parent = nullptr);
    ~BatteryWidgetView() override;

    const BatterySnapshot& snapshot() const { return snapshot_; }
    // The bolt's opacity now (1 while the pulse is off).
    double boltOpacity() const { return boltOpacity_; }
    bool pulsing() const { return pulse_.isActive(); }

protected:
    void tick(const QDateTime& now) override;
    void themeChanged() override;
    void instanceChanged() override;
    void appeared() override;
    void disappeared() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply(const BatterySnapshot& snapshot);
    void relayout();
    void updatePulse();
    QColor tint() const;
    double ringDiameter() const;

    BatterySnapshot snapshot_;
    bool applied_ = false;
    bool shown_ = false;
    double boltOpacity_ = 1.0;
    QTimer pulse_;
    PhaseClock pulseClock_;
    RingGauge* ring_ = nullptr;
    RollingNumber* number_ = nullptr;
    QRectF ringRect_;
    QRectF boltRect_;
};

class BatterySettingsView : public TileSettingsView {
    Q_OBJECT
public:
    BatterySettingsView(const TileContext& env, WidgetInstance instance, WidgetDefinition::Commit commit,
                        QWidget* parent = nullptr);
};
