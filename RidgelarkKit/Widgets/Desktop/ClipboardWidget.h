#pragma once
// The clipboard history tile ("clipboard"): the texts copied lately, newest at the top, one line
// each; clicking one puts it back on the clipboard. A copy too long to keep whole is shown dimmed,
// cut with "…" and the size of the whole copy at its end; clicking it (or hovering it) says why it
// cannot be put back, and leaves the clipboard as it is. While on screen it looks at the clipboard on
// every tick of the shared clock and once it has been drawn after coming on screen, each time on a
// later turn of the event loop: reading a copy of many megabytes waits for the whole transfer
// from the program that copied it, and neither an opening panel (which brings its tiles on behind
// the picture it grows with) nor the frame that first shows the tile waits for it.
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
    // The size of a copy as the tile shows it: "640 KB", "3.5 MB", "30 MB" (1 MB = 1000 KB).
    static QString sizeText(qint64 bytes);
    // What a cut entry's tooltip says, in the panel's language.
    QString cutHint(qint64 bytes) const;

protected:
    void tick(const QDateTime& now) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double rowHeight() const;
    double contentHeight() const;
    // The history entry under `point`, -1 for none.
    int rowAt(QPointF point) const;
    void showCutHint(const QPoint& globalPos, qint64 bytes);
    // Asks for one look at the clipboard on a later turn of the event loop, taken if the tile is
    // on screen then.
    void lookLater();

    ClipboardStore* store_ = nullptr;
    TileTaps taps_;
    TileScroll scroll_;
    bool lookWaiting_ = false;
    bool lookWhenDrawn_ = false; // came on screen and not drawn there yet
    bool comingOn_ = false;      // in the show event
};
