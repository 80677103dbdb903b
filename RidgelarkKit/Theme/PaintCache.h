#pragma once
// Keeps an expensive drawing (a glass backdrop) as a pixmap and redraws it only when its key
// changes, so a small repaint over it costs one blit.
#include "Platform/Process/MemoryRelease.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QPixmap>
#include <functional>
#include <type_traits>
#include <utility>

class QPainter;

class PaintCache {
public:
    // Draws what `draw` paints into a `size` area at (0, 0) of `painter`, from the pixmap when the
    // key, size and pixel ratio are the ones it was made with. A valid `shown` rectangle other than
    // (0, 0, size) stretches the drawing into it (a view passing through sizes on its way to `size`).
    void paint(QPainter& painter, const QSize& size, const QByteArray& key, const std::function<void(QPainter&)>& draw,
               const QRectF& shown = QRectF());
    // The drawing itself, made anew only when the key, size or pixel ratio changed (for painting
    // it through a brush into an outline of another size).
    const QPixmap& pixmap(const QSize& size, qreal dpr, const QByteArray& key, const std::function<void(QPainter&)>& draw);
    void clear() { pixmap_ = QPixmap(); }
    bool isEmpty() const { return pixmap_.isNull(); }

private:
    QPixmap pixmap_;
    QByteArray key_;
};

// Drawings shared by many views and kept for the process (tile backdrops, an empty grid cell): an
// image of `size` points at `dpr` per key, drawn on first use; the store is emptied when it holds
// `limit` of them; when the panel has stayed closed a while, those not drawn again since go
// (MemoryRelease). Images,
// not pixmaps: the store may outlive the application object.
class KeptPictures {
public:
    explicit KeptPictures(int limit) : limit_(limit) {}
    const QImage& picture(const QByteArray& key, const QSizeF& size, qreal dpr, const std::function<void(QPainter&)>& draw);

private:
    QHash<QByteArray, QImage> pictures_;
    QHash<QByteArray, QImage> aged_; // set aside by a release under way, served until it ends
    int limit_;
    MemoryRelease::KeptStore store_{[this] { pictures_ = {}; aged_ = {}; },
                                    [this] { aged_ = std::exchange(pictures_, {}); },
                                    [this] { aged_ = {}; }};
};

// A key made of the values a drawing depends on: their bytes side by side (it is only compared,
// and is made at every paint, so it is not formatted).
template <typename... Parts>
QByteArray paintKey(const Parts&... parts)
{
    static_assert((std::is_arithmetic_v<Parts> && ...), "a paint key is made of numbers");
    QByteArray key;
    key.reserve(qsizetype((sizeof(Parts) + ... + 0)));
    (key.append(reinterpret_cast<const char*>(&parts), qsizetype(sizeof(Parts))), ...);
    return key;
}
