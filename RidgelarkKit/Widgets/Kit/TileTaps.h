#pragma once
// Tap areas of a painted tile: the paint pass records each control's rectangle with its action,
// and a press runs the action of the last area added under the pointer (the topmost one).
#include <QList>
#include <QPointF>
#include <QRectF>
#include <functional>

class TileTaps {
public:
    void clear() { areas_.clear(); }
    void add(const QRectF& rect, std::function<void()> action) { areas_.append({rect, std::move(action)}); }
    // Runs the topmost action under `point`; false when there is none.
    bool tap(const QPointF& point) const
    {
        for (auto it = areas_.crbegin(); it != areas_.crend(); ++it) {
            if (it->rect.contains(point)) {
                const auto action = it->action; // the action may repaint and clear the list
                action();
                return true;
            }
        }
        return false;
    }
    // The index of the topmost area under `point`, -1 when there is none.
    int indexAt(const QPointF& point) const
    {
        for (int i = int(areas_.size()) - 1; i >= 0; --i)
            if (areas_.at(i).rect.contains(point))
                return i;
        return -1;
    }
    // Runs the action of area `i` (nothing for an index out of range).
    void run(int i) const
    {
        if (i < 0 || i >= areas_.size())
            return;
        const auto action = areas_.at(i).action; // the action may repaint and clear the list
        action();
    }
    // The topmost area under `point` (an empty rectangle for none): a press remembers it, and
    // its release runs the area with tapReleased().
    QRectF areaAt(const QPointF& point) const
    {
        for (auto it = areas_.crbegin(); it != areas_.crend(); ++it)
            if (it->rect.contains(point))
                return it->rect;
        return QRectF();
    }
    // Runs the topmost action under `point` when its area is `pressed` (the press and the release
    // landed on the same control); false otherwise.
    bool tapReleased(const QRectF& pressed, const QPointF& point) const
    {
        return !pressed.isEmpty() && areaAt(point) == pressed && tap(point);
    }
    int count() const { return int(areas_.size()); }
    QRectF rect(int i) const { return areas_.at(i).rect; }

private:
    struct Area {
        QRectF rect;
        std::function<void()> action;
    };
    QList<Area> areas_;
};
