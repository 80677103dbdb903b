#pragma once
// The network tile ("network"): download and upload rates over all interfaces but loopback, and
// on wider tiles a chart of the last 24 download rates. Each tile owns a NetworkReader and reads
// it at every tick.
#include "Services/System/NetworkReader.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QString>
#include <deque>
#include <vector>

class Sparkline;

struct NetworkWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // "1.5 MB/s", "12 KB/s", "999 B/s" (decimal units, printf rounding).
    static QString format(double bytesPerSecond);
    // "1.5M", "12K", "999".
    static QString compact(double bytesPerSecond);
    // The chart's values: the history divided by its peak when that is above 1 byte per second.
    static std::vector<double> chartValues(const std::deque<double>& history);
    // The largest value, 0 for none.
    static double peak(const std::deque<double>& history);

    static constexpr std::size_t historyLimit = 24;
};

class NetworkWidgetView : public TileView {
    Q_OBJECT
public:
    NetworkWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                      QWidget* parent = nullptr);

    const NetSnapshot& snapshot() const { return snapshot_; }
    const std::deque<double>& history() const { return history_; }
    const Sparkline* chart() const { return chart_; }
    // The texts the tile shows, in reading order (header, rates, captions).
    QStringList texts() const;

protected:
    void tick(const QDateTime& now) override;
    void disappeared() override;
    void themeChanged() override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Rate {
        QString symbol;
        TextLine value;
        TextLine caption;
        QRectF symbolRect;
        QRectF valueRect;
        QRectF captionRect;
    };
    void refresh();
    void relayout();
    // Places one rate centred in `area`, its caption under it on a large tile.
    void placeRate(Rate& rate, const QRectF& area);
    double rateHeight() const;

    NetworkReader reader_;
    NetSnapshot snapshot_;
    std::deque<double> history_;
    double lastReading_ = -1;
    Sparkline* chart_ = nullptr;
    Rate down_;
    Rate up_;
    TextLine title_;
    TextLine peak_;
    QRectF headerSymbolRect_;
    QRectF titleRect_;
    QRectF peakRect_;
    QRectF dividerRect_;
};
