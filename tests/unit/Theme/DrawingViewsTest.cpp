#include "Theme/RingGauge.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Fonts.h"
#include "Theme/FrameClock.h"
#include "Theme/RollingNumber.h"
#include "Theme/Sparkline.h"
#include "support/ImageDifference.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <string>
#include <gtest/gtest.h>
#include <numeric>
#include <numbers>
#include <vector>
#include <limits>

TEST(RingGauge, FractionIsNeverEmptyNorBeyondFull)
{
    struct Case { double value, fraction; };
    const Case cases[] = {{0, 0.001}, {-0.2, 0.001}, {0.6, 0.6}, {1, 1}, {1.7, 1},
                          {std::numeric_limits<double>::quiet_NaN(), 0.001}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(RingGauge::clampedFraction(c.value), c.fraction) << c.value;
}

TEST(RingGauge, ArcStartsAtTheTopAndRunsClockwise)
{
    QImage img(100, 100, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    RingGauge::paintRing(p, QRectF(0, 0, 100, 100), 0.25, 8, Qt::red, Qt::transparent);
    p.end();
    // A quarter: from 12 o'clock to 3 o'clock, so the upper right is drawn and the upper left not.
    auto redAt = [&](int x, int y) { return qRed(img.pixel(x, y)) > 100 && qAlpha(img.pixel(x, y)) > 100; };
    EXPECT_TRUE(redAt(50 + 33, 50 - 33));
    EXPECT_FALSE(redAt(50 - 33, 50 - 33));
    EXPECT_FALSE(redAt(50, 96));
}

TEST(Spring, EndsOnceWhatIsLeftOfAChangeStaysUnderTheTolerance)
{
    // A spring over a few pixels stops as soon as the rest of its motion (overshoot included)
    // can no longer be seen, not when it is within 0.1 % of any change.
    struct Case { double response, damping; };
    const Case springs[] = {{0.5, 0.8}, {0.3, 0.6}, {0.25, 1.0}, {0.4, 0.95}};
    for (const Case& c : springs) {
        const double full = Spring::settleSeconds(c.response, c.damping);
        for (double distance : {0.4, 1.0, 3.0, 20.0, 150.0, 5000.0}) {
            const double t = Spring::settleSeconds(c.response, c.damping, distance, 0.5);
            EXPECT_LE(t, full);
            if (distance <= 0.5) {
                EXPECT_EQ(t, 0.0) << distance;
            }
            if (distance <= 3) {
                EXPECT_LT(t, 0.8 * full) << c.response << " " << c.damping << " " << distance;
            }
            for (double s = t; t < full && s <= full; s += 0.001)
                EXPECT_LE(std::abs(1 - Spring::progress(c.response, c.damping, s)) * distance, 0.5 + 1e-9)
                    << c.response << " " << c.damping << " " << distance << " at " << s;
        }
    }
}

TEST(Spring, WakesOnlyForTheFramesItApplies)
{
    // A small change takes a few half-pixel steps: the animator's timer sleeps between them
    // instead of waking at frame rate to find the value has not moved far enough.
    for (double pixels : {2.0, 6.0}) {
        SpringAnimator spring(nullptr);
        auto* timer = spring.findChild<QTimer*>();
        ASSERT_NE(timer, nullptr);
        int wakes = 0;
        struct Counter : QObject {
            int* n;
            explicit Counter(int* count) : n(count) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Timer)
                    ++*n;
                return false;
            }
        } counter(&wakes);
        timer->installEventFilter(&counter);
        std::vector<double> applied;
        spring.animate(0, pixels, 0.5, 0.8, pixels, [&](double v) { applied.push_back(v); });
        const int frames = spring.durationMs() / SpringAnimator::kFrameMs;
        QElapsedTimer waited;
        waited.start();
        while (spring.isRunning() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_FALSE(spring.isRunning());
        ASSERT_FALSE(applied.empty());
        EXPECT_DOUBLE_EQ(applied.back(), pixels);
        // Every wake-up applies a frame (a late timer may find one more step due), and the last
        // applies the end.
        EXPECT_LE(wakes, int(applied.size()) + 2) << pixels << " px over " << frames << " frames";
    }
}

TEST(Spring, EveryFrameMovesAStepAndTheEndComesWithinOne)
{
    // A spring over a known size applies a frame only once the value has moved a step since the
    // last one; the final value comes once the rest of the way stays under a step.
    struct Case { double step, pixels; };
    const Case cases[] = {{0.5, 6.0}, {1.0, 6.0}, {1.0, 20.0}};
    for (const Case& c : cases) {
        SpringAnimator spring(nullptr);
        spring.setStepPixels(c.step);
        std::vector<double> applied;
        spring.animate(0, c.pixels, 0.5, 0.8, c.pixels, [&](double v) { applied.push_back(v); });
        QElapsedTimer waited;
        waited.start();
        while (spring.isRunning() && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        ASSERT_FALSE(spring.isRunning());
        ASSERT_GE(applied.size(), 2u) << c.step << " " << c.pixels;
        EXPECT_DOUBLE_EQ(applied.back(), c.pixels);
        double last = 0;
        for (std::size_t i = 0; i + 1 < applied.size(); ++i) {
            EXPECT_GE(std::abs(applied[i] - last), c.step - 1e-9) << c.step << " " << c.pixels << " frame " << i;
            last = applied[i];
        }
        // At most a frame for every step of the way (the overshoot is a fraction of a step).
        EXPECT_LE(applied.size(), std::size_t(c.pixels / c.step) + 2) << c.step << " " << c.pixels;
    }
}

TEST(RingGauge, SpringsOnlyForAChangeOfAStepOrMoreWhileShown)
{
    // 54 across with a 6-point line: the arc runs round a 48-point circle, about 151 pixels long;
    // a spring's frames move it kSpringStepPixels (3) at a time, so 1.5 % (2.3 pixels) is less
    // than one frame and 3 % (4.5 pixels) springs.
    static_assert(RingGauge::kSpringStepPixels == 3.0);
    struct Case { double from, to; bool shown, springs; };
    const Case cases[] = {{0.50, 0.504, true, false}, {0.50, 0.497, true, false}, {0.50, 0.515, true, false},
                          {0.50, 0.53, true, true},   {0.20, 0.90, true, true},   {0.20, 0.90, false, false}};
    for (const Case& c : cases) {
        RingGauge ring(c.from, 6, Qt::red, Qt::gray, nullptr);
        ring.resize(54, 54);
        ring.show();
        ring.hide(); // ends the entrance: the arc stands at its value
        if (c.shown) {
            ring.show();
            QCoreApplication::processEvents(); // the reading that came with the show is past
        }
        ASSERT_FALSE(ring.isAnimating());
        ring.setValue(c.to);
        EXPECT_EQ(ring.isAnimating(), c.springs) << c.from << " -> " << c.to << " shown " << c.shown;
        if (!c.springs) {
            EXPECT_DOUBLE_EQ(ring.shownFraction(), c.to) << c.from << " -> " << c.to;
        }
        // Hidden mid-spring, it stops and stands at its value.
        ring.hide();
        EXPECT_FALSE(ring.isAnimating());
        EXPECT_DOUBLE_EQ(ring.shownFraction(), c.to);
    }
}

TEST(RingGauge, AValueReadAsItIsShownAgainIsDrawnAtOnce)
{
    RingGauge ring(0.2, 6, Qt::red, Qt::gray, nullptr);
    ring.resize(54, 54);
    ring.show();
    ring.hide();
    // The tile reads its values while it is being shown: the change happened while nobody saw it.
    ring.show();
    ring.setValue(0.9);
    EXPECT_FALSE(ring.isAnimating());
    EXPECT_DOUBLE_EQ(ring.shownFraction(), 0.9);
    // A change once it is on screen springs.
    QCoreApplication::processEvents();
    ring.setValue(0.3);
    EXPECT_TRUE(ring.isAnimating());
}

TEST(ReducedMotion, FollowsTheHandedSettingsAsTheyAreWhenAMotionStarts)
{
    // The settings are switched after the pieces were built: each reads them when it moves.
    for (bool reduce : {false, true}) {
        AppearanceSettings appearance;
        SpringAnimator spring(&appearance);
        RingGauge ring(0.2, 6, Qt::red, Qt::gray, &appearance);
        ring.resize(54, 54);
        ring.show();
        ring.hide(); // ends the entrance
        ring.show();
        QCoreApplication::processEvents();
        appearance.setReduceMotion(reduce);

        std::vector<double> applied;
        spring.animate(0, 100, 0.5, 0.8, 100, [&](double v) { applied.push_back(v); });
        EXPECT_EQ(spring.isRunning(), !reduce) << "reduce " << reduce;
        EXPECT_EQ(applied == std::vector<double>{100}, reduce) << "reduce " << reduce << ": the end at once";
        ring.setValue(0.9);
        EXPECT_EQ(ring.isAnimating(), !reduce) << "reduce " << reduce;
        EXPECT_EQ(ring.shownFraction() == 0.9, reduce) << "reduce " << reduce;
    }
}

TEST(Spring, AStepThatStopsItsMotionIsTheLast)
{
    // A motion that ends itself from its step (it reached what it shows) gets no further steps
    // until its planned end, with frames of its own timer or of a shared frame clock.
    FrameClock shared;
    for (FrameClock* clock : {static_cast<FrameClock*>(nullptr), &shared}) {
        SpringAnimator spring(nullptr);
        spring.setFrameClock(clock);
        int steps = 0;
        spring.animate(0, 100, 0.5, 0.8, 100, [&](double) {
            if (++steps == 2)
                spring.stop();
        });
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 1200)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_FALSE(spring.isRunning()) << (clock ? "shared clock" : "own timer");
        EXPECT_EQ(steps, 2) << (clock ? "shared clock" : "own timer");
    }
}

TEST(FrameClock, FramesDueTogetherRunInOneWakeAndOnlyTheLastRequestOfALiveOwnerRuns)
{
    // Two motions whose frames fall due a few milliseconds apart (a ring's spring and rolling
    // digits started by the same tick) are served by one wake-up, so the panel repaints once.
    FrameClock clock;
    QObject ring, digits, replaced;
    auto* ended = new QObject;
    std::vector<std::pair<std::string, quint64>> ran; // which frame ran in which wake-up
    auto note = [&](const char* name) { return [&, name] { ran.emplace_back(name, clock.wakes()); }; };
    QObject cancelled;
    clock.request(&ring, 30, [&] {
        ran.emplace_back("ring", clock.wakes());
        // A frame cancelled by another frame of the same wake-up does not run.
        clock.cancel(&cancelled);
    });
    clock.request(&digits, 30 + FrameClock::kJoinMs - 2, note("digits"));
    clock.request(&replaced, 5, note("replaced, first"));
    clock.request(&replaced, 2000, note("replaced"));
    clock.request(ended, 30, note("ended"));
    delete ended;
    clock.request(&cancelled, 30 + FrameClock::kJoinMs - 2, note("cancelled"));
    QElapsedTimer waited;
    waited.start();
    while (clock.isPending(&replaced) && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const std::vector<std::pair<std::string, quint64>> expected{{"digits", 1}, {"ring", 1}, {"replaced", 2}};
    std::sort(ran.begin(), ran.end(), [](const auto& a, const auto& b) { return a.second < b.second || (a.second == b.second && a.first < b.first); });
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(clock.wakes(), 2u);
}

TEST(Sparkline, PointsAndPaths)
{
    const auto pts = Sparkline::points({0, 1}, QSizeF(100, 40));
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts[0], QPointF(0, 40));
    EXPECT_EQ(pts[1], QPointF(100, 0));
    const auto flat = Sparkline::points({0.5, 0.5, 0.5}, QSizeF(100, 40));
    EXPECT_EQ(flat.front(), QPointF(0, 20));
    EXPECT_EQ(flat.back(), QPointF(100, 20));
    const auto clamped = Sparkline::points({1.3, -0.1, std::nan("")}, QSizeF(10, 10));
    EXPECT_EQ(clamped[0].y(), 0);
    EXPECT_EQ(clamped[1].y(), 10);
    EXPECT_EQ(clamped[2].y(), 10);
    // The area closes along the bottom edge under the last and the first point.
    const QPainterPath area = Sparkline::linePath(pts, 40, true);
    EXPECT_EQ(area.boundingRect(), QRectF(0, 0, 100, 40));
    EXPECT_TRUE(area.contains(QPointF(90, 35)));
    EXPECT_FALSE(area.contains(QPointF(10, 5)));
}

TEST(Sparkline, FewerThanTwoValuesDrawNothing)
{
    for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>{0.5}}) {
        QImage img(50, 20, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        Sparkline::paintChart(p, QRectF(0, 0, 50, 20), values, Qt::green);
        p.end();
        EXPECT_EQ(img, [] { QImage e(50, 20, QImage::Format_ARGB32); e.fill(Qt::transparent); return e; }());
    }
}

TEST(RollingNumber, ShrinksToSeventyPercentBeforeEliding)
{
    QFont f("Inter");
    f.setPixelSize(20);
    const QString text = "123456";
    const std::vector<double> cells = RollingNumber::advances(f, text);
    const double natural = std::accumulate(cells.begin(), cells.end(), 0.0);
    EXPECT_EQ(RollingNumber::fittingFont(f, text, natural + 1).pixelSize(), 20);
    const QFont fitted = RollingNumber::fittingFont(f, text, natural * 0.85);
    EXPECT_LT(fitted.pixelSize(), 20);
    EXPECT_GE(fitted.pixelSize(), 14);
    EXPECT_EQ(RollingNumber::fittingFont(f, text, 5).pixelSize(), 14);
}

TEST(RollingNumber, DigitsTakeEqualCellsSoTickingTextDoesNotShift)
{
    const QFont f = Fonts::rounded(28, QFont::DemiBold);
    auto total = [&](const QString& text) {
        const std::vector<double> a = RollingNumber::advances(f, text);
        return std::accumulate(a.begin(), a.end(), 0.0);
    };
    EXPECT_DOUBLE_EQ(total("11:11"), total("00:00"));
    EXPECT_DOUBLE_EQ(total("21:47"), total("08:03"));
    EXPECT_EQ(RollingNumber::advances(f, "1")[0], RollingNumber::advances(f, "8")[0]);
}

namespace {
// Collects the regions a widget is asked to repaint.
class PaintSpy : public QObject {
public:
    explicit PaintSpy(QWidget* w) { w->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted |= static_cast<QPaintEvent*>(e)->region();
        return false;
    }
};

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QFont rollingFont()
{
    QFont f("Inter");
    f.setPixelSize(20);
    return f;
}

// "12:05" in rollingFont(), left-aligned, filling a 220 × 40 window: shown and drawn.
RollingNumber* shownNumber(QWidget& window)
{
    window.resize(220, 40);
    auto* number = new RollingNumber("12:05", rollingFont(), Qt::white, nullptr, &window);
    number->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    number->setGeometry(0, 0, 220, 40);
    window.show();
    settle(100);
    return number;
}
} // namespace

TEST(RollingNumber, AChangeRepaintsOnlyTheCharactersThatChanged)
{
    QWidget window;
    RollingNumber* number = shownNumber(window);
    const QFont f = rollingFont();
    auto lastDigitStart = [&](const QString& text) {
        const std::vector<double> cells = RollingNumber::advances(f, text);
        return std::accumulate(cells.begin(), cells.end() - 1, 0.0);
    };

    struct Case {
        const char* next;
        bool wholeView;
    };
    const Case cases[] = {
        {"12:06", false}, // one digit
        {"12:07", false},
        {"1:07", true},   // another length: everything moves
        {"1:08", false},
    };
    QString before = "12:05";
    for (const Case& c : cases) {
        PaintSpy spy(number);
        number->setText(c.next);
        settle(300); // the roll is over
        ASSERT_FALSE(spy.painted.isEmpty()) << c.next;
        if (c.wholeView) {
            EXPECT_EQ(spy.painted.boundingRect(), number->rect()) << c.next;
        } else {
            const double start = lastDigitStart(c.next);
            EXPECT_GE(spy.painted.boundingRect().left(), int(start) - 3) << before.toStdString() << " -> " << c.next;
            EXPECT_LT(spy.painted.boundingRect().width(), 30) << c.next;
        }
        before = c.next;
        number->removeEventFilter(&spy);
    }
}

// A number shown again (a page coming back, whose tiles take the current time as they show) stands
// at its new text: the old one was not on screen to roll from. Once drawn, a change rolls again.
TEST(RollingNumber, ATextSetAsItShowsAgainStandsAtOnce)
{
    QWidget window;
    RollingNumber* number = shownNumber(window);
    number->setText("12:06");
    EXPECT_TRUE(number->isRolling()) << "a change on screen rolls";
    settle(300);
    number->hide();
    number->setText("12:07");
    number->show();
    number->setText("12:09");
    EXPECT_FALSE(number->isRolling()) << "a change before the first paint since the show rolled";
    settle(100);
    number->setText("12:10");
    EXPECT_TRUE(number->isRolling()) << "a change after that paint did not roll";
}

// A ring at zero (or at the least drawn fraction it is clamped to) shows its track only: no dot
// of the arc's round caps at the top.
TEST(RingGauge, NothingOfTheArcIsDrawnAtZero)
{
    for (double fraction : {0.0, RingGauge::clampedFraction(0), RingGauge::clampedFraction(std::nan(""))}) {
        QImage img(100, 100, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        RingGauge::paintRing(p, QRectF(0, 0, 100, 100), fraction, 8, Qt::red, Qt::transparent);
        p.end();
        int drawn = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                drawn += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_EQ(drawn, 0) << fraction;
    }
}

// The track is drawn once per size, width, colour and position within a pixel and kept: each ring
// still shows its own track, where a line drawn in its place would be.
TEST(RingGauge, KeptTrackLooksLikeTheLineItStandsFor)
{
    struct Case { QRectF rect; double width; QColor track; };
    const Case cases[] = {
        {QRectF(4, 4, 38, 38), 6, QColor(255, 255, 255, 40)},
        {QRectF(4, 4, 38, 38), 6, QColor(0, 200, 80)},       // another colour, same place
        {QRectF(4.5, 3.25, 38, 38), 6, QColor(0, 200, 80)},  // the same within a pixel
        {QRectF(10, 0, 40, 44), 8, QColor(0, 200, 80)},      // not square: centred on the shorter side
    };
    for (const Case& c : cases) {
        QImage kept(60, 50, QImage::Format_ARGB32_Premultiplied);
        kept.fill(Qt::black);
        {
            QPainter p(&kept);
            RingGauge::paintRing(p, c.rect, 0, c.width, Qt::red, c.track);
        }
        QImage line(kept.size(), kept.format());
        line.fill(Qt::black);
        {
            QPainter p(&line);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(c.track, c.width, Qt::SolidLine, Qt::FlatCap));
            const double side = std::min(c.rect.width(), c.rect.height());
            p.drawEllipse(QRectF(c.rect.center().x() - side / 2 + c.width / 2,
                                 c.rect.center().y() - side / 2 + c.width / 2, side - c.width, side - c.width));
        }
        EXPECT_LE(worstChannelDifference(kept, line), 2) << c.rect.x() << "," << c.rect.y() << " " << c.track.name().toStdString();
    }
}

// A change of value repaints the part of the ring between the arc's old and new ends (a spring's
// frames included), not the whole ring: every pixel that differs between the two rings lies in
// what was repainted, and the far side of the ring was left alone.
TEST(RingGauge, AChangeRepaintsOnlyWhereTheArcsEndMoves)
{
    QWidget window;
    window.resize(60, 60);
    auto* ring = new RingGauge(0.30, 6, QColor(40, 140, 255), QColor(255, 255, 255, 40), nullptr, &window);
    ring->setGeometry(11, 11, 38, 38);
    window.show();
    settle(700); // the entrance is over
    const double cases[] = {0.302, 0.31, 0.55, 0.20, 0.999};
    double before = 0.30;
    auto picture = [&](double fraction) {
        QImage img(ring->size(), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::black);
        QPainter p(&img);
        RingGauge::paintRing(p, QRectF(ring->rect()), fraction, 6, ring->tint(), QColor(255, 255, 255, 40));
        return img;
    };
    for (double next : cases) {
        PaintSpy spy(ring);
        ring->setValue(next);
        settle(1300); // a spring is over
        ASSERT_DOUBLE_EQ(ring->shownFraction(), next);
        const QImage a = picture(before), b = picture(next);
        int outside = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!spy.painted.contains(QPoint(x, y))) {
                    const QRgb u = a.pixel(x, y), v = b.pixel(x, y);
                    outside = std::max({outside, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                                        std::abs(qBlue(u) - qBlue(v))});
                }
        EXPECT_EQ(outside, 0) << before << " -> " << next;
        if (std::abs(next - before) < 0.4) {
            const double far = (90.0 - 360.0 * ((before + next) / 2 + 0.5)) * std::numbers::pi / 180.0;
            const QPoint opposite(qRound(19 + 16 * std::cos(far)), qRound(19 - 16 * std::sin(far)));
            EXPECT_FALSE(spy.painted.contains(opposite)) << before << " -> " << next;
        }
        ring->removeEventFilter(&spy);
        before = next;
    }
}

// A repaint of part of a ring draws only the arc's pieces near it, and what it draws there is
// the same, to the pixel, as a repaint of the whole ring.
TEST(RingGauge, PartOfTheRingDrawsAsTheWholeDoesThere)
{
    struct Case { double fraction; QRect exposed; };
    const Case cases[] = {
        {0.30, QRect(26, 8, 12, 14)},  // around the arc's end
        {0.30, QRect(0, 0, 19, 19)},   // the start at the top and the empty upper left
        {0.97, QRect(12, 0, 14, 10)},  // the end close to the start
        {0.62, QRect(2, 20, 16, 16)},  // the middle of a long arc
        {0.05, QRect(30, 30, 8, 8)},   // nothing of the arc there
    };
    const QRectF ringRect(0, 0, 38, 38);
    const QColor tint(40, 140, 255), track(255, 255, 255, 40);
    QImage whole(38, 38, QImage::Format_ARGB32_Premultiplied);
    for (const Case& c : cases) {
        whole.fill(Qt::black);
        {
            QPainter p(&whole);
            RingGauge::paintRing(p, ringRect, c.fraction, 6, tint, track);
        }
        QImage part(whole.size(), whole.format());
        part.fill(Qt::black);
        {
            QPainter p(&part);
            p.setClipRect(c.exposed);
            RingGauge::paintRing(p, ringRect, c.fraction, 6, tint, track, QRectF(c.exposed));
        }
        int differing = 0;
        for (int y = c.exposed.top(); y <= c.exposed.bottom(); ++y)
            for (int x = c.exposed.left(); x <= c.exposed.right(); ++x)
                differing += whole.pixel(x, y) != part.pixel(x, y);
        EXPECT_EQ(differing, 0) << c.fraction << " " << c.exposed.x() << "," << c.exposed.y();
    }
}
