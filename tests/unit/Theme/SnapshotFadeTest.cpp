#include "Theme/SnapshotFade.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Opaque, with a line corner to corner: a picture drawn from another place or at another size
// shows.
class Painted : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(200, 100, 50));
        p.setPen(Qt::white);
        p.drawLine(rect().topLeft(), rect().bottomRight());
    }
};

bool clear(const QImage& image, const QRect& area)
{
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
    return true;
}

} // namespace

// Pictures of a view at a few sizes in turn share one pixmap, as large as the largest: each is
// drawn into its top left, pixel for pixel as a picture made for it alone, with the row below and
// the column right of it cleared of what a larger picture left there.
TEST(SnapshotFade, PicturesOfAFewSizesShareOnePixmap)
{
    QWidget view;
    auto* child = new Painted(&view);
    const auto shoot = [&](QSize size, QPixmap& canvas) {
        view.resize(size);
        child->setGeometry(QRect(QPoint(4, 3), size - QSize(4, 3)));
        return SnapshotFade::pictureInto(&view, canvas);
    };
    QPixmap canvas;
    EXPECT_EQ(shoot(QSize(60, 40), canvas), QRect(0, 0, 60, 40));
    EXPECT_EQ(canvas.size(), QSize(60, 40));
    const uchar* memory = canvas.toImage().constBits();

    const QRect part = shoot(QSize(50, 30), canvas);
    EXPECT_EQ(part, QRect(0, 0, 50, 30));
    EXPECT_EQ(canvas.size(), QSize(60, 40));
    EXPECT_EQ(canvas.toImage().constBits(), memory) << "a smaller picture was not drawn into the kept pixmap";
    const QImage shared = canvas.toImage();
    const QImage alone = SnapshotFade::picture(&view).toImage().convertToFormat(shared.format());
    EXPECT_TRUE(shared.copy(part) == alone) << "the shared picture differs from one made alone";
    EXPECT_TRUE(clear(shared, QRect(0, 30, 51, 1)) && clear(shared, QRect(50, 0, 1, 31)))
        << "the larger picture shows past the smaller one";

    // Taller than the pixmap: made anew, as large as both.
    EXPECT_EQ(shoot(QSize(40, 70), canvas), QRect(0, 0, 40, 70));
    EXPECT_EQ(canvas.size(), QSize(60, 70));
    QPixmap none;
    view.resize(0, 0);
    EXPECT_TRUE(SnapshotFade::pictureInto(&view, none).isEmpty());
}
