#pragma once
// The file shelf tile ("shelf"): the shelf's entries as a scrolling list of rows with the file's
// icon and name. Files dropped on the tile join the shelf; a row reveals its file when clicked,
// drags out as a file, offers the desktop's ways to pass the file on, and can be removed.
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QHash>
#include <QIcon>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <optional>

struct FileShelfWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class FileShelfView : public TileView {
    Q_OBJECT
public:
    static constexpr double kRowHeight = 22;
    static constexpr double kRowSpacing = 4;

    FileShelfView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                  QWidget* parent = nullptr);

    bool isTargeted() const { return targeted_; }
    double scrollOffset() const { return scroll_; }
    // The parts of row `i` as laid out now.
    QRectF rowRect(int i) const;
    QRectF shareRect(int i) const;
    QRectF removeRect(int i) const;

signals:
    // A row was clicked and its file shown in the file manager.
    void revealed(const QString& path);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Dropped files are taken as a copy (or a link), never as a move: see FileActions::acceptFilesDrop.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int rowAt(const QPointF& point) const;
    // Offers the file to the clipboard or another application, in a menu at `at` (global).
    void share(const QString& path, const QPoint& at);
    void clampScroll();
    // The height of all rows together.
    double contentHeight() const;
    QIcon iconFor(const QString& path);

    bool targeted_ = false;
    double scroll_ = 0;
    int pressedRow_ = -1;
    QPointF pressedAt_;
    QHash<QString, QIcon> icons_;
};
