#pragma once
// What the tiles of the grid share while the user works with them: which tile shows its settings
// side, whether a tile is being dragged, and whether a settings side is open. The panel's view
// model owns one and follows it; the grid and the tiles read and write it.
#include <QObject>
#include <QUuid>
#include <optional>

class TileInteraction : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDragging READ isDragging WRITE setDragging NOTIFY isDraggingChanged)
    Q_PROPERTY(bool optionsOpen READ optionsOpen WRITE setOptionsOpen NOTIFY optionsOpenChanged)
public:
    explicit TileInteraction(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<QUuid>& flippedWidgetID() const { return flippedWidgetID_; }
    bool isDragging() const { return isDragging_; }
    bool optionsOpen() const { return optionsOpen_; }

    // A write that changes a value emits its signal.
    void setFlippedWidgetID(const std::optional<QUuid>& v);
    void setDragging(bool v);
    void setOptionsOpen(bool v);

signals:
    void flippedWidgetIDChanged();
    void isDraggingChanged();
    void optionsOpenChanged();

private:
    std::optional<QUuid> flippedWidgetID_;
    bool isDragging_ = false;
    bool optionsOpen_ = false;
};
