/*
 * Draws how far the current day, week and month have run, as rings and bars arranged by tile size.
 * Time arrives through tick(), which reduces it to one hash of what the tile would show and hands
 * that to updateWhenChanged(); paintEvent() then picks a layout and works the fractions out again
 * from the current time. Both paths go through progress(), which keeps the bounds of the periods
 * between calls. The static drawing pieces return the height they took, so their height helpers
 * must agree with what they draw or the layouts lose their centring.
 */
#include "Widgets/Time/DayProgressWidget.h"

#include "Services/Core/AppSettings.h"
#include "Theme/Theme.h"
#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"
#include "Widgets/Kit/TileBar.h"
#include "Theme/Symbols.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Time/TimeTileParts.h"

#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

using TimeTexts::Period;

WidgetMetadata DayProgressWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("day_progress");
    m.displayName = QStringLiteral("Day Progress");
    m.symbol = sym("chart.pie.fill");
    // paintEvent() has to cope with each size listed here. wideTall has no case of its own there
    // and takes the default branch, the rich layout with bars.
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::banner, WidgetSize::wideTall};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(60);
    return m;
}

WidgetDefinition DayProgressWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<DayProgressView>();
    return d;
}

namespace {

QString percentText(double fraction)
{
    return QString::number(TimeTexts::percent(fraction));
}

} // namespace

DayProgressView::DayProgressView(const TileContext& environment, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(environment, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setTicking(true);
    // The settings object is optional. A change of clock format asks for a repaint directly,
    // because tick() does not hash the format and so would not notice the switch by itself.
    if (env().appSettings)
        connect(env().appSettings, &AppSettings::clock24hChanged, this, qOverload<>(&QWidget::update));
}

void DayProgressView::tick(const QDateTime& now)
{
    // What a tick can move: the minute shown in the header, and each period's percentage and fill,
    // in steps finer than half a pixel of the longest ring or bar a tile holds.
    std::size_t drawn = qHash(now.toSecsSinceEpoch() / 60);
    for (const Period period : {Period::day, Period::weekOfYear, Period::month}) {
        const double fraction = progress(period, now);
        // With 4000 steps, one step of a 24-hour day lasts 86400 / 4000 = 21.6 seconds and one
        // step of a 30-day month 648 seconds. The raw fraction moves with the time at each tick,
        // so hashing it unrounded would make each tick look like a change.
        drawn = qHashMulti(drawn, TimeTexts::percent(fraction), std::lround(fraction * 4000));
    }
    updateWhenChanged(drawn);
}

Qt::DayOfWeek DayProgressView::firstDayOfWeek() const
{
    // Asking the system locale for its first weekday is slow; asked again only when the default
    // locale is another one.
    const QLocale locale;
    // The locale is stored beside its answer, so another default locale is noticed at the next
    // call. progress() then compares the weekday with the one its week was worked out for and
    // renews the week when they differ.
    if (!firstDay_ || firstDay_->first != locale)
        firstDay_ = std::make_pair(locale, locale.firstDayOfWeek());
    return firstDay_->second;
}

// The result is the position of `at` inside bounds kept from an earlier call. They are worked out
// again only when there are none yet, when `at` lies outside them, or when the zone or first
// weekday has changed.
double DayProgressView::progress(Period period, const QDateTime& at) const
{
    // An invalid time leaves before the kept bounds are touched, so it cannot replace usable ones.
    if (!at.isValid())
        return 0;
    const qint64 ms = at.toMSecsSinceEpoch();
    const QTimeZone zone = timeZone();
    // Day and month are keyed with a fixed Monday, so a change of locale does not discard their
    // bounds and the locale is not consulted for them.
    const Qt::DayOfWeek firstDay = period == Period::weekOfYear ? firstDayOfWeek() : Qt::Monday;
    // The enum value is the index, so periods_ needs a slot for each period passed in here.
    std::optional<KnownPeriod>& known = periods_[static_cast<size_t>(period)];
    if (!known || !known->bounds.contains(ms) || known->firstDay != firstDay || known->zone != zone)
        known = KnownPeriod{TimeTexts::periodBounds(period, at, firstDay, zone), zone, firstDay};
    return known->bounds.fraction(ms);
}

double DayProgressView::ringHeight(double side)
{
    // The gap of 4 and the label font are the ones compactRing() draws with; change them in both
    // places together.
    return side + 4 + TimeTileParts::lineHeight(Fonts::system(9, QFont::Medium));
}

double DayProgressView::fittingSide(double side, double height)
{
    return std::max(16.0, std::min(side, height - (ringHeight(side) - side)));
}

double DayProgressView::compactRing(QPainter& p, QPointF origin, double width, const QString& label, double fraction,
                                    const Theme& theme, std::optional<QColor> tint, double side)
{
    const QRectF box(origin.x() + (width - side) / 2, origin.y(), side, side);
    RingGauge::paintRing(p, box, RingGauge::clampedFraction(fraction), 6,
                         tint.value_or(theme.accent.color()), theme.textSecondary.color(0.18));
    TileText::drawLine(p, box, percentText(fraction), Fonts::rounded(13, QFont::Bold), theme.textPrimary.color(),
                            Qt::AlignCenter, 0.7);
    const double labelH = TimeTileParts::lineHeight(Fonts::system(9, QFont::Medium));
    // The label may spread 6 past its column on both sides. Columns stand 14 apart in the rich
    // layout, which still leaves 2 between neighbouring label boxes.
    TileText::drawLine(p, QRectF(origin.x() - 6, box.bottom() + 4, width + 12, labelH), label,
                            Fonts::system(9, QFont::Medium), theme.textSecondary.color(), Qt::AlignCenter);
    return ringHeight(side);
}

double DayProgressView::barHeight()
{
    // Header line, gap of 3 and track of 5, as progressBar() lays them out; callers use this sum
    // to centre bars before drawing them.
    return TimeTileParts::lineHeight(Fonts::system(9, QFont::DemiBold)) + 3 + 5;
}

double DayProgressView::progressBar(QPainter& p, QPointF origin, double width, const QString& label, double fraction,
                                    const QColor& color, const Theme& theme)
{
    const double headerH = TimeTileParts::lineHeight(Fonts::system(9, QFont::DemiBold));
    const QRectF header(origin, QSizeF(width, headerH));
    TileText::drawLine(p, header, label, Fonts::system(9, QFont::DemiBold), theme.textSecondary.color(),
                            Qt::AlignLeft | Qt::AlignVCenter);
    TileText::drawLine(p, header, percentText(fraction) + QLatin1Char('%'), Fonts::system(9, QFont::Bold),
                            theme.textPrimary.color(), Qt::AlignRight | Qt::AlignVCenter);
    const QRectF track(origin.x(), header.bottom() + 3, width, 5);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme.textSecondary.color(0.16));
    p.drawRoundedRect(track, 2.5, 2.5);
    const double filled = TileBar::fillLength(fraction, width);
    // With nothing to fill, the track alone is shown. The painter is restored on this path too,
    // since the save above must be matched before returning.
    if (filled <= 0) {
        p.restore();
        return barHeight();
    }
    const QRectF fill(track.topLeft(), QSizeF(filled, 5));
    // The gradient spans the filled part and not the whole track, so the right end of the fill has
    // the full colour at any fraction, while the left end has 70 % of that colour's own opacity.
    QLinearGradient g(fill.topLeft(), fill.topRight());
    QColor faded = color;
    faded.setAlphaF(color.alphaF() * 0.7);
    g.setColorAt(0, faded);
    g.setColorAt(1, color);
    p.setBrush(g);
    p.drawRoundedRect(fill, 2.5, 2.5);
    p.restore();
    return barHeight();
}

void DayProgressView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& theme = this->theme();
    const QDateTime now = this->now();
    switch (tileSize()) {
    case WidgetSize::small: {
        const double side = fittingSide(42, height());
        const double h = ringHeight(side);
        // The column is the whole tile width, which centres the ring, and a missing tint means the
        // theme's accent colour.
        compactRing(p, QPointF(0, (height() - h) / 2), width(), QStringLiteral("Day"), progress(Period::day, now),
                    theme, std::nullopt, side);
        break;
    }
    case WidgetSize::wide: paintWide(p, theme, now); break;
    case WidgetSize::banner: paintBanner(p, theme, now); break;
    case WidgetSize::large: paintRich(p, theme, now, false); break;
    default: paintRich(p, theme, now, true); break;
    }
}

void DayProgressView::paintWide(QPainter& p, const Theme& theme, const QDateTime& now)
{
    const double side = fittingSide(38, height());
    const double ringW = side + 8;
    compactRing(p, QPointF(0, (height() - ringHeight(side)) / 2), ringW, QStringLiteral("Day"),
                progress(Period::day, now), theme, theme.accent.color(), side);
    const double x = ringW + 12;
    const double barsH = 2 * barHeight() + 6;
    double y = (height() - barsH) / 2;
    // The returned height plus 6 is the top of the second bar. This 6 must equal the one in barsH,
    // or the pair is no longer centred.
    y += progressBar(p, QPointF(x, y), width() - x, QStringLiteral("Week"), progress(Period::weekOfYear, now),
                     TimeTileParts::green(), theme) + 6;
    progressBar(p, QPointF(x, y), width() - x, QStringLiteral("Month"), progress(Period::month, now),
                TimeTileParts::orange(), theme);
}

void DayProgressView::paintBanner(QPainter& p, const Theme& theme, const QDateTime& now)
{
    const double side = fittingSide(50, height());
    const double ringW = side + 8;
    compactRing(p, QPointF(0, (height() - ringHeight(side)) / 2), ringW, QStringLiteral("Day"),
                progress(Period::day, now), theme, std::nullopt, side);
    const double x = ringW + 14;
    const QFont title = Fonts::rounded(13, QFont::DemiBold);
    const double titleH = TimeTileParts::lineHeight(title);
    // Title, a gap of 5 and one bar are centred as a block; this layout leaves the month out.
    double y = (height() - (titleH + 5 + barHeight())) / 2;
    TileText::drawLine(p, QRectF(x, y, width() - x, titleH), QStringLiteral("Day Progress"), title,
                            theme.textPrimary.color(), Qt::AlignLeft | Qt::AlignVCenter);
    y += titleH + 5;
    progressBar(p, QPointF(x, y), width() - x, QStringLiteral("Week"), progress(Period::weekOfYear, now),
                TimeTileParts::green(), theme);
}

void DayProgressView::paintRich(QPainter& p, const Theme& theme, const QDateTime& now, bool bars)
{
    struct Entry {
        QString label;
        double fraction;
        QColor color;
    };
    // Each fraction is worked out once, so the ring and bar of a period agree. The bars below take
    // day and week by index 0 and 1, so the order of the entries matters.
    const Entry periods[] = {
        {QStringLiteral("Day"), progress(Period::day, now), theme.accent.color()},
        {QStringLiteral("Week"), progress(Period::weekOfYear, now), TimeTileParts::green()},
        {QStringLiteral("Month"), progress(Period::month, now), TimeTileParts::orange()},
    };
    const QFont headerFont = Fonts::rounded(12, QFont::DemiBold);
    const QFont timeFont = Fonts::rounded(10, QFont::Medium);
    const double headerH = TimeTileParts::lineHeight(headerFont);
    // Rings of 50 points where they fit; a narrower tile gets smaller rings rather than cut ones.
    const double barsW = bars ? 64 : 0;
    // Three columns of side + 8, two gaps of 14 and, with bars, another gap and 64 for the bars
    // must fit the width. Full rings therefore need 202 without bars and 280 with them; at 250
    // with bars the side is (250 - 28 - 78) / 3 - 8 = 40.
    const double side = std::min(50.0, (width() - 2 * 14 - (bars ? barsW + 14 : 0)) / 3 - 8);
    const double ringW = side + 8;
    const double total = headerH + 10 + ringHeight(side);
    double y = (height() - total) / 2;
    TileText::drawLine(p, QRectF(0, y, width(), headerH), QStringLiteral("Progress"), headerFont,
                            theme.textPrimary.color(), Qt::AlignLeft | Qt::AlignVCenter);
    // Without settings there is no chosen clock format, so the time falls back to 24-hour text.
    const QString time = env().appSettings ? env().appSettings->hourMinute(now, timeZone()) : local(now).toString(QStringLiteral("HH:mm"));
    TileText::drawLine(p, QRectF(0, y, width(), headerH), time, timeFont, theme.textSecondary.color(),
                            Qt::AlignRight | Qt::AlignVCenter);
    y += headerH + 10;
    double x = 0;
    for (const Entry& e : periods) {
        compactRing(p, QPointF(x, y), ringW, e.label, e.fraction, theme, e.color, side);
        x += ringW + 14;
    }
    if (bars) {
        // The loop added a gap after the last ring as well, so x is already the left edge of the
        // bars. At a width of 280 it is 3 * (58 + 14) = 216, leaving the reserved 64.
        const double w = width() - x;
        double by = y + (ringHeight(side) - (2 * barHeight() + 6)) / 2;
        by += progressBar(p, QPointF(x, by), w, QStringLiteral("Day"), periods[0].fraction, theme.accent.color(), theme) + 6;
        progressBar(p, QPointF(x, by), w, QStringLiteral("Week"), periods[1].fraction, TimeTileParts::green(), theme);
    }
}
