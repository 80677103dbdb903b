#pragma once
// The CPU and memory tile ("system"): ring gauges with the CPU load (and on wider tiles the
// memory share) in whole percent; the large tile adds a chart of recent CPU load and the memory
// in use. Each tile reads the machine through a SystemReader of its own at every tick.
#include "Services/System/SystemReader.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <QString>
#include <cstdint>

class PercentRing;
class Sparkline;
struct Theme;

struct SystemWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // The whole percentage inside a ring: value × 100 truncated toward zero, 0…100.
    static QString ringText(double value);
    // accent below 0.7, orange below 0.9, red from there.
    static QColor tint(double value, const Theme& theme);
    // "RAM 8.6 / 17 GB": the memory in use and the physical memory in decimal gigabytes.
    static QString ramDetail(double memUsed, std::uint64_t physicalBytes);
};

class SystemWidgetView : public TileView {
    Q_OBJECT
public:
    SystemWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                     QWidget* parent = nullptr);

    const SystemSnapshot& snapshot() const { return snapshot_; }
    const SystemReader& reader() const { return reader_; }
    const PercentRing* cpuRing() const { return cpu_; }
    const PercentRing* ramRing() const { return ram_; }
    const Sparkline* chart() const { return chart_; }
    QString detailText() const { return detail_.text(); }

protected:
    void tick(const QDateTime& now) override;
    void disappeared() override;
    void themeChanged() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void relayout();

    SystemReader reader_;
    SystemSnapshot snapshot_;
    double lastReading_ = -1; // the counters' clock at the last reading
    PercentRing* cpu_ = nullptr;
    PercentRing* ram_ = nullptr;
    Sparkline* chart_ = nullptr;
    TextLine cpuLabel_;
    TextLine ramLabel_;
    TextLine detail_;
    QRectF cpuLabelRect_;
    QRectF ramLabelRect_;
    QRectF detailRect_;
};
