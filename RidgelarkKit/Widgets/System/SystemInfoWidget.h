#pragma once
// The system information tile ("sysinfo"): label and value rows for the uptime, the operating
// system, the host name and the processor. The uptime is recomputed at every tick; the other facts
// are read once per process.
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

struct MachineFacts;

struct SystemInfoWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // "42m", "5h 7m", "3d 4h".
    static QString uptimeString(double seconds);
    // The host name with every ".local" removed.
    static QString deviceName(const QString& hostName);
    // The (label, value) rows a tile of `size` shows.
    static std::vector<std::pair<QString, QString>> rows(WidgetSize size, double uptimeSeconds, const MachineFacts& facts);
    // Space between the rows.
    static double rowSpacing(WidgetSize size) { return size == WidgetSize::huge ? 8 : 6; }
};

class SystemInfoView : public TileView {
    Q_OBJECT
public:
    SystemInfoView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                   QWidget* parent = nullptr);

    // The rows as shown now.
    std::vector<std::pair<QString, QString>> rows() const;

protected:
    void tick(const QDateTime& now) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Row {
        TextLine label;
        TextLine value;
        QRectF labelRect;
        QRectF valueRect;
        // A value too long for its side of the row, broken onto a second line.
        std::optional<TileText::Wrapped> wrapped;
    };
    void relayout();

    std::vector<Row> rows_;
};
