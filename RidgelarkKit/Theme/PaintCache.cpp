#include "Theme/PaintCache.h"

#include <QPainter>

void PaintCache::paint(QPainter& painter, const QSize& size, const QByteArray& key,
                       const std::function<void(QPainter&)>& draw)
{
    if (size.isEmpty())
        return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (pixmap_.isNull() || key != key_ || pixmap_.deviceIndependentSize().toSize() != size ||
        pixmap_.devicePixelRatio() != dpr) {
        pixmap_ = QPixmap((QSizeF(size) * dpr).toSize());
        pixmap_.setDevicePixelRatio(dpr);
        pixmap_.fill(Qt::transparent);
        QPainter p(&pixmap_);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        key_ = key;
    }
    painter.drawPixmap(QPointF(0, 0), pixmap_);
}
