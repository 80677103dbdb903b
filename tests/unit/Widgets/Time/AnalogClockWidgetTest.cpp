/*
 * Checks the analog clock in three stages: the angles of the hands, the pixels of a painted face,
 * and the region to repaint between two times. The static functions of AnalogClockView are called
 * directly, with times and zone in UTC, and paint into images, so no widget is shown. The angles
 * are also the input of changedRegion, so an error there would reach the repaint test too.
 */
#include "Widgets/Time/AnalogClockWidget.h"

#include "Theme/Theme.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

TEST(AnalogClockWidget, DescriptorHasTwoSizesAndNoSettings)
{
    const WidgetDefinition d = AnalogClockWidget::definition();
    EXPECT_EQ(d.metadata.kind, QStringLiteral("analogclock"));
    EXPECT_EQ(d.metadata.displayName, QStringLiteral("Analog Clock"));
    EXPECT_EQ(d.metadata.allowedSizes, (std::vector<WidgetSize>{WidgetSize::small, WidgetSize::large}));
    EXPECT_EQ(d.metadata.defaultSize, WidgetSize::small);
    EXPECT_FALSE(d.metadata.hasSettings);
    EXPECT_FALSE(d.hasSettingsView());
}

TEST(AnalogClockWidget, HandAngles)
{
    // Hour and minute hands creep with the smaller units, and the hour wraps at 12. At 12:59:59
    // the hour hand is at 59 * 0.5 + 59 / 120, which is 1/120 degree short of 30, and the minute
    // hand at 59 * 6 + 5.9 = 359.9.
    const struct {
        int h, m, s;
        double hour, minute, second;
    } cases[] = {
        {3, 0, 0, 90, 0, 0},
        {15, 0, 0, 90, 0, 0},
        {15, 30, 0, 105, 180, 0},
        {12, 59, 59, 30 - 1.0 / 120, 359.9, 354},
        {13, 0, 0, 30, 0, 0},
        {0, 0, 30, 0.25, 3, 180},
        {23, 59, 59, 360 - 1.0 / 120, 359.9, 354},
    };
    for (const auto& c : cases) {
        // Every time carries 999 ms. The second hand must ignore them: at 59 s it stays at 354
        // degrees instead of moving on to 359.994.
        const ClockHandAngles a = AnalogClockView::angles(QDateTime(QDate(2024, 6, 1), QTime(c.h, c.m, c.s, 999), Qt::UTC), QTimeZone::utc());
        EXPECT_NEAR(a.hour, c.hour, 1e-9) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_NEAR(a.minute, c.minute, 1e-9) << c.h << ":" << c.m << ":" << c.s;
        EXPECT_NEAR(a.second, c.second, 1e-9) << "whole seconds only";
    }
}

TEST(AnalogClockWidget, FaceSitsCentredWithTheDialFromTheShorterSide)
{
    // 03:00: the hour hand points right, minute and second hands up.
    const Theme theme = Theme::defaultTheme();
    // The image is wider than high, so the height sets the dial: 104 - 4 = 100 across, centred at
    // (100, 52). A dial taken from the width would not fit.
    QImage img(200, 104, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    QPainter p(&img);
    AnalogClockView::paintFace(p, QRectF(0, 0, 200, 104), QDateTime(QDate(2024, 6, 1), QTime(3, 0), Qt::UTC),
                               QTimeZone::utc(), theme);
    // Painting is ended before any pixel is read back.
    p.end();
    const double d = 100; // height less 4
    const QPoint c(100, 52);
    auto lit = [&](double x, double y) { return qGray(img.pixel(int(x), int(y))) > 60; };
    // Each hand is probed on its own side and on the opposite one, so a face that is mirrored or
    // turned by half a circle fails. The hour hand must cover x = 120 and leave x = 80 dark; the
    // minute and second hands must cover y = 22 and leave y = 72 dark.
    EXPECT_TRUE(lit(c.x() + 0.2 * d, c.y()));
    EXPECT_FALSE(lit(c.x() - 0.2 * d, c.y()));
    EXPECT_TRUE(lit(c.x(), c.y() - 0.3 * d));
    EXPECT_FALSE(lit(c.x(), c.y() + 0.2 * d));
    // The ring passes d/2 from the centre on either side; nothing is drawn beyond it.
    EXPECT_NE(img.pixel(c.x() - 50, c.y()), qRgb(0, 0, 0));
    EXPECT_NE(img.pixel(c.x() + 50, c.y()), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(c.x() - 54, c.y()), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(c.x() + 54, c.y()), qRgb(0, 0, 0));
}

// A tick repaints where a hand was or now is, not the whole face: every pixel that differs
// between the two faces lies in the repainted region, and the hour marks away from the hands
// stay out of it.
TEST(AnalogClockWidget, TickRepaintsOnlyWhereTheHandsMove)
{
    const Theme theme = Theme::defaultTheme();
    const QDate day(2024, 6, 1);
    struct Case { QSizeF size; QTime from, to; };
    // An ordinary second, a change of minute, a change of hour, and a larger dial. At 12:59:59 to
    // 13:00:00 the minute and second angles fall from just under 360 to 0, so the region has to
    // cope with the wrap. The hour and minute hands also move a little on each tick, not only on
    // the full minute.
    const Case cases[] = {
        {QSizeF(54, 54), QTime(10, 10, 5), QTime(10, 10, 6)},
        {QSizeF(54, 54), QTime(10, 10, 59), QTime(10, 11, 0)},
        {QSizeF(54, 54), QTime(12, 59, 59), QTime(13, 0, 0)},
        {QSizeF(140, 140), QTime(3, 44, 20), QTime(3, 44, 21)},
    };
    for (const Case& c : cases) {
        const QRectF area(QPointF(0, 0), c.size);
        auto face = [&](const QTime& t) {
            QImage img(c.size.toSize(), QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::black);
            QPainter p(&img);
            AnalogClockView::paintFace(p, area, QDateTime(day, t, Qt::UTC), QTimeZone::utc(), theme);
            return img;
        };
        const QImage before = face(c.from), after = face(c.to);
        const QRegion changed = AnalogClockView::changedRegion(area, AnalogClockView::angles(QDateTime(day, c.from, Qt::UTC), QTimeZone::utc()),
            AnalogClockView::angles(QDateTime(day, c.to, Qt::UTC), QTimeZone::utc()));
        // Counts the pixels that differ but lie outside the region. A single one would be left
        // stale on screen after a partial repaint.
        int outside = 0;
        for (int y = 0; y < before.height(); ++y)
            for (int x = 0; x < before.width(); ++x)
                outside += before.pixel(x, y) != after.pixel(x, y) && !changed.contains(QPoint(x, y));
        EXPECT_EQ(outside, 0) << c.from.toString().toStdString();
        // The 9 o'clock mark is far from every hand in these cases.
        const double d = std::min(c.size.width(), c.size.height()) - 4;
        // The limit from the other side: a region covering the whole face would pass the count
        // above but fails here. For the 54 dial d is 50, so the probed point is 21 left of the
        // centre, at x = 6.
        EXPECT_FALSE(changed.contains(QPointF(area.center().x() - 0.42 * d, area.center().y()).toPoint()))
            << c.from.toString().toStdString();
    }
    // Equal angles must give an empty region, so a tick that moves no hand asks for no repaint.
    const ClockHandAngles same = AnalogClockView::angles(QDateTime(day, QTime(8, 0, 0), Qt::UTC), QTimeZone::utc());
    EXPECT_TRUE(AnalogClockView::changedRegion(QRectF(0, 0, 54, 54), same, same).isEmpty());
}
