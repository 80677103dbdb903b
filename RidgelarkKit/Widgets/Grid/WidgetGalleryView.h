#pragma once
// The add-widget gallery: a card per registered widget kind with a live, scaled-down preview of
// the kind's own view, its name and symbol, the size it is added in and the sizes it allows.
// Clicking a card emits addRequested with the kind; the close button and Escape emit closeRequested
// (the gallery holds the keyboard while it is shown). The gallery keeps no list of its own, filters
// nothing and never closes itself: its host decides.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QImage>
#include <QSizeF>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QScrollArea;
class QGridLayout;
class GalleryWidgetCard;
struct Theme;

class WidgetGalleryView : public QWidget {
    Q_OBJECT
public:
    // Lists WidgetRegistry::definitions() in registry order.
    explicit WidgetGalleryView(const TileContext& env, QWidget* parent = nullptr);
    // Lists `definitions` as given (for hosts and tests that choose the kinds themselves).
    WidgetGalleryView(const TileContext& env, std::vector<WidgetDefinition> definitions, QWidget* parent = nullptr);
    ~WidgetGalleryView() override;

    static constexpr double kMaxWidth = 380;
    static constexpr double kPadding = 16;
    static constexpr double kCornerRadius = 22;
    static constexpr int kColumns = 2;
    static constexpr double kSpacing = 12;     // between columns and between rows
    static constexpr double kPreviewHeight = 84;

    // The size a kind is previewed in: wide when it allows wide, else its default size.
    static WidgetSize previewSize(const WidgetMetadata& metadata);
    // The tile of a size on the grid: C × 74 + (C − 1) × 12 by R × 74 + (R − 1) × 12.
    static QSizeF tileSize(WidgetSize size);
    // How much a tile is shrunk to fit the preview area; never enlarged.
    static double previewScale(const QSizeF& available, const QSizeF& tile);
    // Where a card's preview area puts the scaled tile and the size badge. The badge stands in
    // the area's top-trailing corner, never over the tile (whose own marks, an edit pencil or a
    // count, sit in its top-trailing corner too): beside the tile where the area leaves room
    // there, else in a band above it, the tile shrunk into the rest and centred there.
    struct PreviewPlacement {
        QRectF tile;
        QRectF badge;
        double scale = 1;
    };
    static constexpr double kBadgeInset = 4;
    static PreviewPlacement previewPlacement(const QRectF& area, const QSizeF& tile, const QSizeF& badge);
    // "2×1" for wide.
    static QString sizeLabel(WidgetSize size);
    // The allowed sizes in their stored order, joined by " · ".
    static QString sizesLine(const WidgetMetadata& metadata);

    // The kinds of the cards, in display order.
    QStringList kinds() const;
    // The card of a kind (a button: clicking it reports the kind), nullptr for an unlisted kind.
    QAbstractButton* card(const QString& kind) const;
    QAbstractButton* closeButton() const { return closeButton_; }
    // The rounded panel within the view: at most kMaxWidth wide, centred, the full height.
    QRectF panelRect() const;
    // How many cards have built their preview so far (cards build it once they scroll into view).
    int builtPreviewCount() const;

    // What the cards draw with.
    const Theme& theme() const;
    double glassStrength() const;
    const TileContext& environment() const { return env_; }

signals:
    void addRequested(const QString& kind);
    void closeRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutChildren();
    void scheduleVisiblePreviews();
    void buildVisiblePreviews();
    void themeChanged();

    TileContext env_;
    QAbstractButton* closeButton_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* grid_ = nullptr;
    std::vector<GalleryWidgetCard*> cards_;
    bool previewCheckQueued_ = false;
};
