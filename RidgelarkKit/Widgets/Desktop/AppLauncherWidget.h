#pragma once
// The app launcher tile ("launcher"): the pinned applications as a grid of icons, then a plus
// button that pins another Desktop Entry file. A click launches, the context menu unpins.
#include "Widgets/Kit/TileClick.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QHash>
#include <QIcon>
#include <QRectF>
#include <optional>

struct AppLauncherWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class AppLauncherView : public TileView {
    Q_OBJECT
public:
    static constexpr double kMinColumn = 38;
    static constexpr double kMaxColumn = 56;
    static constexpr double kSpacing = 8;
    static constexpr double kIcon = 30;

    AppLauncherView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                    QWidget* parent = nullptr);

    // Columns of the adaptive grid for a width: as many 38-point columns as fit, each widened up
    // to 56 points.
    static int columnCount(double width);
    // The cell of item `i` (the apps in order, then the plus button).
    QRectF cellRect(int i) const;
    int cellCount() const;

signals:
    // The plus button asks for an entry to pin.
    void addRequested();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void appeared() override;

private:
    int cellAt(const QPointF& point) const;
    QIcon iconFor(const QString& path);
    void pick();

    QHash<QString, QIcon> icons_;
    TileClick<int, -1> click_;
};
