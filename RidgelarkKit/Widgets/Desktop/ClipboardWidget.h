#pragma once
// The clipboard history tile ("clipboard"): the texts copied lately, newest at the top, one line
// each; clicking one puts it back on the clipboard. While shown it looks at the clipboard on every
// tick of the shared clock.
#include "Widgets/Kit/TileScroll.h"
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

class ClipboardStore;

struct ClipboardWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class ClipboardView : public TileView {
    Q_OBJECT
public:
    ClipboardView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                  QWidget* parent = nullptr);

    const TileTaps& taps() const { return taps_; }
    double scrollOffset() const { return scroll_.offset(); }

protected:
    void tick(const QDateTime& now) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double rowHeight() const;
    double contentHeight() const;

    ClipboardStore* store_ = nullptr;
    TileTaps taps_;
    TileScroll scroll_;
};
