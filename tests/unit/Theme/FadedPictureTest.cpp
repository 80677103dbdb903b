#include "Theme/FadedPicture.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <iostream>

namespace {

// A picture with every kind of pixel the panel's content has: opaque, translucent, clear, and
// sharp edges, so a source pixel taken from one place too far shows.
QPixmap content(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const int a = (x * 7 + y * 13) % 5 == 0 || (x / 8 + y / 8) % 4 == 0 ? 0 : 40 + (x / 3 + y * 5) % 216;
            image.setPixelColor(x, y, QColor((x * 37) % 256, (y * 53) % 256, (x * y) % 256, a));
        }
    return QPixmap::fromImage(image);
}

QImage ground(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, QColor(20 + x % 200, 40, 200 - y % 150, 90 + (x + y) % 160));
    return image;
}

struct Draw {
    Draw(QRectF t, double o, bool aa = true, QPoint at = {}, QRect repainted = {}, QRect clipped = {}, QRect part = {})
        : target(t), opacity(o), antialiased(aa), offset(at), systemClip(repainted), clip(clipped), source(part)
    {
    }
    QRectF target;
    double opacity;
    bool antialiased;
    QPoint offset;    // the painter's origin (a child widget's place in its window)
    QRect systemClip; // what the window repaints, when not all of it
    QRect clip;       // the painter's own clip
    QRect source;     // the part of the picture drawn, when not all of it
};

QImage drawn(const QImage& back, const QPixmap& picture, const Draw& d, bool faded)
{
    QImage image = back;
    if (!d.systemClip.isNull())
        image.paintEngine()->setSystemClip(QRegion(d.systemClip));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, d.antialiased);
    p.translate(d.offset);
    if (!d.clip.isNull())
        p.setClipRect(d.clip);
    p.setOpacity(0.9);
    if (faded) {
        FadedPicture::draw(p, d.target, picture, d.opacity, d.source);
        EXPECT_DOUBLE_EQ(p.opacity(), 0.9);
    } else {
        p.setOpacity(d.opacity);
        p.drawPixmap(d.target, picture, QRectF(d.source.isNull() ? picture.rect() : d.source));
    }
    p.end();
    image.paintEngine()->setSystemClip(QRegion());
    return image;
}

// Where two pictures differ first, for the failure's message.
std::string difference(const QImage& a, const QImage& b)
{
    int count = 0;
    std::string first;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && count++ == 0)
                first = QStringLiteral("pixels differ, first at %1,%2: %3 against %4")
                            .arg(QString::number(x), QString::number(y), QString::number(a.pixel(x, y), 16),
                                 QString::number(b.pixel(x, y), 16))
                            .toStdString();
    return std::to_string(count) + " " + first;
}

// Every width of step this processor takes (one pixel at a time always), each used in turn while
// the object lives; the widest again after.
class EachLanes {
public:
    ~EachLanes() { FadedPicture::useLanes(FadedPicture::widestLanes()); }
    std::vector<FadedPicture::Lanes> all() const
    {
        std::vector<FadedPicture::Lanes> out;
        for (const auto lanes : {FadedPicture::Lanes::one, FadedPicture::Lanes::four, FadedPicture::Lanes::eight})
            if (int(lanes) <= int(FadedPicture::widestLanes()))
                out.push_back(lanes);
        return out;
    }
    std::string use(FadedPicture::Lanes lanes) const
    {
        FadedPicture::useLanes(lanes);
        EXPECT_EQ(FadedPicture::lanesInUse(), lanes);
        return " with " + std::to_string(int(lanes)) + " lanes";
    }
};

} // namespace

// The picture on the panel's way in and out, stretched to every size and place of the motion at
// every opacity (also when it is a part of a larger pixmap), is drawn as the painter draws it in
// one go, pixel for pixel.
TEST(FadedPicture, DrawsWhatTheSingleFadedDrawDraws)
{
    const QPixmap picture = content(QSize(97, 61));
    const QImage back = ground(QSize(140, 100));
    std::vector<Draw> draws = {
        {QRectF(10.3, 4, 92.15, 57.95), 0.97},
        {QRectF(21.75, 0.5, 60.1, 37.8), 0.5},
        {QRectF(33.5, 2.25, 31.2, 19.6), 0.13, true, {3, 7}},
        {QRectF(5, 5, 48.5, 30.5), 0.61, false},
        {QRectF(12.4, 3.6, 88.9, 55.1), 0.02, false, {2, 0}},
        {QRectF(0, 0, 97, 61), 0.4},                                          // not stretched
        {QRectF(-6.3, -2.2, 70.4, 44.3), 0.8},                                // partly outside the image
        {QRectF(20, 10, 120, 80), 0.7},                                       // larger than the picture
        {QRectF(4.5, 2, 80, 50), 1.0},                                        // not faded
        {QRectF(4.5, 2, 80, 50), 0.0},                                        // gone
        {QRectF(8.2, 1.7, 90.3, 56.8), 0.45, true, {}, QRect(20, 10, 50, 30)}, // a part repainted
        {QRectF(8.2, 1.7, 90.3, 56.8), 0.45, true, {1, 1}, {}, QRect(0, 0, 60, 40)}, // clipped
        // The top left part of a larger picture (a kept picture's memory shared by smaller ones).
        {QRectF(10.3, 4, 70.15, 40.95), 0.66, true, {}, {}, {}, QRect(0, 0, 80, 50)},
        {QRectF(20.5, 0, 80, 50), 0.3, true, {}, {}, {}, QRect(0, 0, 80, 50)},    // the part unstretched
        {QRectF(2.25, 1.5, 95.4, 60.1), 0.9, false, {}, {}, {}, QRect(0, 0, 80, 50)},
    };
    // The steps of a motion: the body grows from a notch-sized strip and the picture with it.
    for (int i = 1; i < 24; ++i) {
        const double t = i / 24.0;
        const double scale = (0.3 + 0.7 * t) * (0.95 + 0.05 * t);
        const double w = 97 * scale;
        draws.push_back({QRectF(70 - w / 2, 0, w, 61 * scale), t, true, {0, 0}, QRect(69 - int(w / 2) - 2, 0, int(w) + 6, 64)});
    }
    const EachLanes lanes;
    for (const FadedPicture::Lanes width : lanes.all()) {
        const std::string with = lanes.use(width);
        for (const Draw& d : draws) {
            const QImage fast = drawn(back, picture, d, true);
            const QImage plain = drawn(back, picture, d, false);
            EXPECT_TRUE(fast == plain) << difference(fast, plain) << " target " << d.target.x() << "," << d.target.y()
                                       << " " << d.target.width() << "x" << d.target.height() << " opacity " << d.opacity
                                       << with;
        }
    }
}

namespace {

// A rectangle with rounded bottom corners, as the panel's body is drawn.
QPainterPath roundedBottom(const QRectF& r, double radius)
{
    QPainterPath p;
    p.moveTo(r.left(), r.top());
    p.lineTo(r.right(), r.top());
    p.lineTo(r.right(), r.bottom() - radius);
    p.quadTo(QPointF(r.right(), r.bottom()), QPointF(r.right() - radius, r.bottom()));
    p.lineTo(r.left() + radius, r.bottom());
    p.quadTo(QPointF(r.left(), r.bottom()), QPointF(r.left(), r.bottom() - radius));
    p.closeSubpath();
    return p;
}

struct Frame {
    QRect body;
    double open;
    QColor shade = Qt::black;
    bool withPicture = true;
    QPoint offset = {};  // the painter's origin
    QRect systemClip = {}; // what the window repaints, when not all of it
    bool cleared = true;   // drawn over nothing (a window's repaint), or over other pixels
    QRect source = {};     // the part of the picture drawn, when not all of it
};

// One frame of a body on its way: the shape faded out, the glass and a picture faded in. `layers`:
// the one-pass draw (the rounded corners' rows by the painter), else the painter's draws in turn.
QImage frame(const Frame& f, const QPixmap& glass, const QPixmap& picture, bool layers)
{
    QImage image = f.cleared ? QImage(QSize(150, 110), QImage::Format_ARGB32_Premultiplied) : ground(QSize(150, 110));
    if (f.cleared)
        image.fill(Qt::transparent);
    if (!f.systemClip.isNull())
        image.paintEngine()->setSystemClip(QRegion(f.systemClip));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(f.offset);
    const double radius = std::min({16.0, f.body.width() / 2.0, f.body.height() / 2.0});
    const int cornerRows = int(std::ceil(radius));
    const QPoint glassAt = f.body.topLeft() - QPoint(2, 0);
    // The picture fits the body, a little smaller while it comes in.
    const QSize shot = f.source.isNull() ? picture.size() : f.source.size();
    const double scale = std::min({1.0, f.body.width() / double(shot.width()), f.body.height() / double(shot.height())}) *
                         (0.95 + 0.05 * f.open);
    const QRectF target(f.body.left() + (f.body.width() - shot.width() * scale) / 2, f.body.top(),
                        shot.width() * scale, shot.height() * scale);
    if (layers) {
        FadedPicture::Layers l;
        l.area = f.body;
        l.shaded = QRect(f.body.left(), f.body.top(), f.body.width(), f.body.height() - cornerRows);
        l.shade = f.shade;
        l.shadeOpacity = 1 - f.open;
        l.glass = glass;
        l.glassAt = glassAt;
        l.glassOpacity = f.open;
        if (f.withPicture) {
            l.picture = picture;
            l.pictureSource = f.source;
            l.pictureTarget = target;
            l.pictureOpacity = f.open;
        }
        // Only eight pixels at a time is the one pass the sooner way; the others draw alike.
        EXPECT_EQ(FadedPicture::servesLayers(p, l), FadedPicture::lanesInUse() == FadedPicture::Lanes::eight);
        p.setOpacity(1 - f.open);
        const QRectF band(f.body.left(), f.body.bottom() + 1 - cornerRows, f.body.width(), cornerRows);
        p.fillPath(roundedBottom(band, radius), f.shade);
        p.setOpacity(1);
        EXPECT_TRUE(FadedPicture::drawLayers(p, l));
    } else {
        p.setOpacity(1 - f.open);
        p.fillPath(roundedBottom(QRectF(f.body), radius), f.shade);
        p.setOpacity(f.open);
        p.drawPixmap(f.body.topLeft(), glass, QRect(glassAt, f.body.size()));
        p.setOpacity(1);
        if (f.withPicture)
            FadedPicture::draw(p, target, picture, f.open, f.source);
    }
    p.end();
    image.paintEngine()->setSystemClip(QRegion());
    return image;
}

} // namespace

// A body on its way (the black shape faded out under the glass and the content's picture faded
// in) drawn in one pass gives the pixels the shape's fill, the glass's copy and the picture's
// draw give in turn: at every step of a motion, for a shade of any alpha, over nothing or over
// other pixels, moved, and with only a part repainted; eight pixels at a time (where the processor
// has AVX2) and one at a time. Only the first is offered: the other is slower than the draws.
TEST(FadedPicture, DrawsLayersAsTheDrawsInTurnDraw)
{
    const QPixmap glass = content(QSize(140, 100));
    const QPixmap picture = content(QSize(97, 61));
    std::vector<Frame> frames = {
        {QRect(20, 0, 110, 90), 0.5},
        {QRect(20, 0, 110, 90), 0.37, QColor(0, 0, 0, 1)},  // over a camera housing
        {QRect(20, 0, 110, 90), 0.5, Qt::black, false},     // no picture
        {QRect(3, 1, 129, 98), 0.81, Qt::black, true, {4, 3}},
        {QRect(20, 0, 110, 90), 0.64, Qt::black, true, {}, QRect(30, 10, 61, 70)},
        {QRect(20, 0, 110, 90), 0.28, Qt::black, true, {}, {}, false},
        {QRect(60, 0, 31, 9), 0.02},                         // a body smaller than its corners
        // The picture as the top left part of a larger one.
        {QRect(20, 0, 110, 90), 0.47, Qt::black, true, {}, {}, true, QRect(0, 0, 80, 50)},
        {QRect(30, 0, 60, 40), 0.83, Qt::black, true, {2, 1}, {}, false, QRect(0, 0, 80, 50)},
    };
    for (int i = 1; i < 20; ++i) {
        const double t = i / 20.0;
        const int w = int(40 + 96 * t), h = int(12 + 86 * t);
        frames.push_back({QRect(75 - w / 2, 0, w, h), t});
    }
    const EachLanes lanes;
    for (const FadedPicture::Lanes width : lanes.all()) {
        const std::string with = lanes.use(width);
        for (const Frame& f : frames) {
            const QImage fast = frame(f, glass, picture, true);
            const QImage plain = frame(f, glass, picture, false);
            EXPECT_TRUE(fast == plain) << difference(fast, plain) << " body " << f.body.x() << "," << f.body.y() << " "
                                       << f.body.width() << "x" << f.body.height() << " open " << f.open << with;
        }
    }
    if (FadedPicture::widestLanes() != FadedPicture::Lanes::eight)
        std::cout << "[ NOTE     ] this processor has no AVX2: the eight-pixel pass was not run\n";
}
