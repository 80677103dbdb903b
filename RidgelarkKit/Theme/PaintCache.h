#pragma once
// Keeps an expensive drawing (a glass backdrop) as a pixmap and redraws it only when its key
// changes, so a small repaint over it costs one blit.
#include <QByteArray>
#include <QPixmap>
#include <functional>

class QPainter;

class PaintCache {
public:
    // Draws what `draw` paints into a `size` area at (0, 0) of `painter`, from the pixmap when the
    // key, size and pixel ratio are the ones it was made with.
    void paint(QPainter& painter, const QSize& size, const QByteArray& key, const std::function<void(QPainter&)>& draw);
    void clear() { pixmap_ = QPixmap(); }

private:
    QPixmap pixmap_;
    QByteArray key_;
};

// A key made of the values a drawing depends on.
template <typename... Parts>
QByteArray paintKey(const Parts&... parts)
{
    QByteArray key;
    ((key += QByteArray::number(parts) + '|'), ...);
    return key;
}
