#pragma once
#include "Widgets/Kit/TileContext.h"
#include "Theme/PaintCache.h"
#include "Widgets/Kit/WidgetInstance.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <vector>

struct WidgetDefinition;
class QMenu;

// One entry of a tile's context menu.
struct TileMenuEntry {
    enum class Kind { flip, separator, sizeSubmenu, remove };
    Kind kind;
    QString title;
    std::vector<WidgetSize> sizes; // for the size submenu
    bool operator==(const TileMenuEntry&) const = default;
};

// The menu a tile offers for its kind (nullptr: a kind the registry does not know).
std::vector<TileMenuEntry> tileMenuModel(const WidgetDefinition* definition);

// One tile of the grid: the kind's view on a glass backdrop, its settings side when turned, and
// its context menu.
class WidgetTileView : public QWidget {
    Q_OBJECT
public:
    WidgetTileView(const TileContext& env, const WidgetInstance& instance, QWidget* parent = nullptr);
    ~WidgetTileView() override;

    const WidgetInstance& instance() const { return instance_; }
    // Takes an edited instance (new settings or size) and keeps the tile: new settings are handed
    // to the front as it stands (what it runs goes on), a new size builds the front again; a
    // settings side being edited stays as it is until the tile turns back.
    void setInstance(const WidgetInstance& instance);
    bool isFlipped() const;
    bool isHovering() const { return hovering_; }
    // Shows the kind's view, or the settings side when turned. The front is kept while the tile is
    // turned and shows again as it was; `newFront` builds it anew.
    void rebuildContent(bool newFront = false);
    QMenu* buildMenu(QWidget* parent);
    // The size the grid moves this tile to. While it grows or shrinks on its way there (or turns),
    // its backdrop is drawn once at this size and stretched, not drawn anew for every frame.
    void setTargetSize(const QSize& size);

signals:
    // The pointer moved far enough with the button held to start a tile drag.
    void dragStarted(WidgetTileView* tile);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Escape turns a turned tile back.
    void keyPressEvent(QKeyEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void flippedChanged();
    void layoutContent();
    QWidget* buildFront();
    QWidget* buildBack();
    void dropFront();

    TileContext env_;
    WidgetInstance instance_;
    bool hovering_ = false;
    bool shownFlipped_ = false;
    QPointer<QWidget> content_; // the side shown: front_ or back_
    QPointer<QWidget> front_;
    QPointer<QWidget> back_;
    bool frontOutdated_ = false; // built for an earlier size or kind
    QPoint pressPos_;
    bool pressed_ = false;
    double turn_ = 1.0; // horizontal scale while turning (1 = flat)
    QSize targetSize_;
    QVariantAnimation turnAnim_;
};
