#pragma once
// The disk tile ("disk"): how full the boot volume is, as a ring with the used percentage, the
// free space on a wide tile, and on a large tile a status word, free and total space and a fill
// bar. Read when the tile is built and at every tick; a failed reading at a tick is ignored.
#include "Services/System/DiskReader.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <QString>
#include <cstdint>

class PercentRing;
struct Theme;

struct DiskWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // accent below 0.8, orange below 0.92, red from there.
    static QColor tint(double used, const Theme& theme);
    // "Healthy" below 0.8, "Watch" from there.
    static QString status(double used);
    // Decimal gigabytes: "500 GB" from 100 GB on, "99.0 GB" below.
    static QString gb(std::int64_t bytes);
    // The fill bar's width: the used share of `width`, at least 4 points.
    static double barWidth(double used, double width);
};

class DiskWidgetView : public TileView {
    Q_OBJECT
public:
    DiskWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                   QWidget* parent = nullptr);

    const DiskSnapshot& snapshot() const { return snapshot_; }
    const PercentRing* ring() const { return ring_; }
    // The texts the tile shows besides the ring ("Disk", "… free", the status word …), in order.
    QStringList texts() const;
    // The fill bar's filled part (large tile only; empty otherwise).
    QRectF barFill() const;

    static double ringDiameter(WidgetSize size);

protected:
    void tick(const QDateTime& now) override;
    void themeChanged() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void relayout();

    DiskSnapshot snapshot_;
    PercentRing* ring_;
    TextLine title_;   // "Disk" (wide) or the header's title (large)
    TextLine detail_;  // free space (wide) or free and total (large)
    TextLine status_;  // large only
    QRectF titleRect_;
    QRectF symbolRect_;
    QRectF detailRect_;
    QRectF statusRect_;
    QRectF barRect_;
};
