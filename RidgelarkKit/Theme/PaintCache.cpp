/*
 * Draws costly pictures off screen and hands them back while their key still fits. PaintCache
 * holds one pixmap, which paint() refreshes through pixmap() and then blits or stretches;
 * KeptPictures holds many images and looks in its aged set before drawing anew. Returned
 * references point into these stores, so a later call may replace what they refer to.
 */
#include "Theme/PaintCache.h"

#include <QPainter>

void PaintCache::paint(QPainter& painter, const QSize& size, const QByteArray& key,
                       const std::function<void(QPainter&)>& draw, const QRectF& shown)
{
    if (size.isEmpty())
        return;
    pixmap(size, painter.device() ? painter.device()->devicePixelRatioF() : 1.0, key, draw);
    if (shown.isValid() && shown != QRectF(QPointF(0, 0), QSizeF(size))) {
        // Only for the frames of a movement: the plain (unfiltered) stretch costs a blit.
        painter.drawPixmap(shown, pixmap_, QRectF(pixmap_.rect()));
        return;
    }
    painter.drawPixmap(QPointF(0, 0), pixmap_);
}

const QPixmap& PaintCache::pixmap(const QSize& size, qreal dpr, const QByteArray& key,
                                  const std::function<void(QPainter&)>& draw)
{
    if (size.isEmpty()) {
        pixmap_ = QPixmap();
        return pixmap_;
    }
    // The size in points is rounded before the comparison because a fractional ratio rarely
    // divides evenly: 101 points at 1.25 make 126 pixels, which read back as 100.8 and still match
    // 101.
    if (pixmap_.isNull() || key != key_ || pixmap_.deviceIndependentSize().toSize() != size ||
        pixmap_.devicePixelRatio() != dpr) {
        // The old picture goes before the new one is made, so the two are never held at once.
        pixmap_ = QPixmap();
        pixmap_ = QPixmap((QSizeF(size) * dpr).toSize());
        pixmap_.setDevicePixelRatio(dpr);
        pixmap_.fill(Qt::transparent);
        QPainter p(&pixmap_);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
        key_ = key;
    }
    return pixmap_;
}

const QImage& KeptPictures::picture(const QByteArray& key, const QSizeF& size, qreal dpr,
                                    const std::function<void(QPainter&)>& draw)
{
    // Size and ratio are not compared here, so the key must contain both wherever they can vary.
    if (auto it = pictures_.constFind(key); it != pictures_.constEnd())
        return *it;
    if (pictures_.size() >= limit_)
        pictures_.clear();
    // Moving the picture back into pictures_ lets it outlive the emptying of aged_ that ends a
    // release.
    if (const QImage old = aged_.take(key); !old.isNull())
        return *pictures_.insert(key, old);
    QImage image((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p);
    }
    return *pictures_.insert(key, image);
}
