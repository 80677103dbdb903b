/*
 * Draws the times of sunrise and sunset, a daylight bar with the sun at its current place and, on
 * all but the wide size, a row about the moon. Sun times and place name come from a shared store,
 * while the moon's values are worked out from the clock and need no store. Coming on screen asks
 * the store to refresh, and its signals repaint the tile. Between them, tick() hashes the values
 * the painting depends on, so a value newly drawn in paintEvent() has to be added to that hash
 * too.
 */
#include "Widgets/Online/SunMoonWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Services/Core/AppSettings.h"
#include "Theme/Theme.h"
#include "Theme/Fonts.h"
#include "Widgets/Kit/NamedColors.h"
#include "Theme/Symbols.h"
#include "Widgets/Online/OnlineContext.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

WidgetMetadata SunMoonWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("sunmoon");
    m.displayName = QStringLiteral("Sun & Moon");
    m.symbol = sym("sun.and.horizon.fill");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::wideTall};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::every(30);
    m.permissions = {WidgetPermission::weather};
    m.hasSettings = false;
    return m;
}

WidgetDefinition SunMoonWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<SunMoonView>();
    return d;
}

SunMoonView::SunMoonView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(env, size, std::move(instance), parent), sunrise_(Fonts::rounded(12, QFont::DemiBold)),
      sunset_(Fonts::rounded(12, QFont::DemiBold)), phaseName_(Fonts::system(12, QFont::DemiBold)),
      detail_(Fonts::system(10))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // update() has several overloads; this picks the one without arguments so that it can serve as
    // a slot.
    auto repaint = qOverload<>(&QWidget::update);
    if (SunMoonStore* store = onlineOf(env).sunMoon) {
        connect(store, &SunMoonStore::timesChanged, this, repaint);
        connect(store, &SunMoonStore::placeNameChanged, this, repaint);
    }
    // The sun's place and the moon row change with the clock, which no signal of the store
    // reports.
    setTicking(true);
}

// The share of the day's light that has passed, from 0 to 1. With sunrise at 06:00 and sunset at
// 18:00, 09:00 gives 0.25. Missing times, or a sunset not after the sunrise, give 0, which also
// rules out a division by zero.
double SunMoonView::daylightProgress(const SunMoonStore::Times& times, const QDateTime& now)
{
    if (!times.sunrise || !times.sunset || *times.sunset <= *times.sunrise)
        return 0;
    if (now <= *times.sunrise)
        return 0;
    if (now >= *times.sunset)
        return 1;
    return double(times.sunrise->msecsTo(now)) / double(times.sunrise->msecsTo(*times.sunset));
}

// Keeps the sun's centre 6 from either end so that its symbol, drawn at size 11, is not cut: on a
// bar of 200 it moves between 6 and 194.
double SunMoonView::sunX(double width, double progress)
{
    return std::min(width - 6, std::max(width * progress, 6.0));
}

// Cuts the decimals off instead of rounding, so 0.999 reads 99 and only a full 1 reads 100.
int SunMoonView::litPercent(double fraction)
{
    return CheckedConversion::clampedInt(std::trunc(fraction * 100), 0, 100, 0);
}

// A fraction of 0.628 and "Berlin" give "62% lit · Berlin".
QString SunMoonView::moonDetail(double fraction, const QString& placeName)
{
    return QString::number(litPercent(fraction)) + QStringLiteral("% lit \u00B7 ") + placeName;
}

void SunMoonView::appeared()
{
    if (onlineOf(env()).sunMoon)
        onlineOf(env()).sunMoon->refresh();
}

void SunMoonView::tick(const QDateTime& now)
{
    // The sun moves along the bar and the moon row follows the clock: the tile is repainted when
    // the sun has moved a fraction of a pixel or a text changed.
    SunMoonStore* store = onlineOf(env()).sunMoon;
    // Without a store both times are empty: the texts become dashes and the progress stays 0.
    const SunMoonStore::Times times = store ? store->times() : SunMoonStore::Times{};
    const QDateTime clock = now.toUTC();
    const double lit = MoonPhase::litFraction(clock);
    // The progress is rounded to 4000 steps, so the hash changes only when a step is passed. On a
    // bar of 200 a step is 0.05 of a pixel, and in a day of 12 hours it lasts about 11 seconds.
    updateWhenChanged(qHashMulti(0, std::lround(daylightProgress(times, now) * 4000), timeText(times.sunrise),
                                 timeText(times.sunset), litPercent(lit), MoonPhase::name(clock),
                                 store ? store->placeName() : QString()));
}

// An unknown time is a dash. Otherwise the app's settings choose the format, and without settings
// it is the 24-hour form.
QString SunMoonView::timeText(const std::optional<QDateTime>& time) const
{
    if (!time)
        return QStringLiteral("\u2014");
    return env().appSettings ? env().appSettings->hourMinute(*time, timeZone()) : local(*time).toString(QStringLiteral("HH:mm"));
}

void SunMoonView::paintEvent(QPaintEvent*)
{
    const Theme& theme = this->theme();
    SunMoonStore* store = onlineOf(env()).sunMoon;
    const SunMoonStore::Times times = store ? store->times() : SunMoonStore::Times{};
    const QString placeName = store ? store->placeName() : QStringLiteral("Berlin");
    const QDateTime now = this->now();

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    const bool withMoon = tileSize() != WidgetSize::wide;

    // Heights of the column: markers (16) + 6 + bar (16), then 8 + divider (1) + 8 + moon row.
    const double markerH = 16, barH = 16;
    const double moonSymbol = tileSize() == WidgetSize::wideTall ? 28 : 22;
    // Both symbol sizes are below 30, so the row is 30 high to leave room for two lines of text.
    // The whole column is then 85 high with the moon and 38 without.
    const double moonRowH = std::max(moonSymbol, 30.0);
    const double sunH = markerH + 6 + barH;
    const double contentH = withMoon ? sunH + 8 + 1 + 8 + moonRowH : sunH;
    // Centres the column; if it is higher than the tile, it starts at the top edge and overflows
    // only at the bottom.
    double y = area.top() + std::max(0.0, (area.height() - contentH) / 2);

    // Markers.
    auto marker = [&](double x, const QString& symbol, TextLine& line, const QString& text, bool alignRight) {
        line.setText(text);
        // The text is measured first because the right-hand marker is placed by its total width: a
        // text 36 wide makes 54, and the symbol starts that far left of the edge.
        const double textW = line.naturalWidth();
        const double total = 14 + 4 + textW;
        const double left = alignRight ? x - total : x;
        Symbols::paint(p, QRectF(left, y, 14, markerH), symbol, NamedColors::orange(), 12);
        line.draw(p, QRectF(left + 18, y, textW + 1, markerH), theme.textPrimary.color(), Qt::AlignVCenter | Qt::AlignLeft);
    };
    // Both markers have to be drawn before y moves on, since the lambda reads y by reference.
    marker(area.left(), sym("sunrise.fill"), sunrise_, timeText(times.sunrise), false);
    marker(area.right(), sym("sunset.fill"), sunset_, timeText(times.sunset), true);
    y += markerH + 6;

    // Daylight bar.
    const double width = area.width();
    const double progress = daylightProgress(times, now);
    const double midY = y + barH / 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(area.left(), midY - 2, width, 4), 2, 2);
    p.fillPath(track, theme.textSecondary.color(0.18));
    const double filled = std::max(0.0, width * progress);
    // Before sunrise or without times there is nothing to fill, and only the track is seen.
    if (filled > 0) {
        QPainterPath fill;
        fill.addRoundedRect(QRectF(area.left(), midY - 2, filled, 4), 2, 2);
        // The gradient spans the filled part and not the whole bar, so its yellow end is always at
        // the sun.
        QLinearGradient gradient(area.left(), 0, area.left() + filled, 0);
        gradient.setColorAt(0, NamedColors::orange());
        gradient.setColorAt(1, NamedColors::yellow());
        p.fillPath(fill, gradient);
    }
    // The sun uses the limited position while the fill uses the plain one, so at progress 0 the
    // sun stands at 6 over an empty bar.
    const double sx = area.left() + sunX(width, progress);
    Symbols::paint(p, QRectF(sx - 8, midY - 8, 16, 16), sym("sun.max.fill"), NamedColors::yellow(), 11);
    y += barH;

    if (!withMoon)
        return;

    // Divider.
    y += 8;
    p.fillRect(QRectF(area.left(), y, width, 1), theme.separator.color());
    y += 1 + 8;

    // Moon row.
    const QDateTime clock = now.toUTC();
    // Taken from the UTC clock as in tick(), so that the hash and the picture agree.
    const double lit = MoonPhase::litFraction(clock);
    // The symbol keeps its shape through all phases and only its brightness follows the lit part,
    // from 0.4 when dark to 1.0 when full, so it stays visible at new moon.
    Symbols::paint(p, QRectF(area.left(), y + (moonRowH - moonSymbol) / 2, moonSymbol + 2, moonSymbol), sym("moon.fill"),
                   NamedColors::gray(lit * 0.6 + 0.4), moonSymbol);
    const double textX = area.left() + moonSymbol + 2 + 10;
    const double textW = std::max(0.0, area.right() - textX);
    phaseName_.setText(MoonPhase::name(clock));
    detail_.setText(moonDetail(lit, placeName));
    const double nameH = phaseName_.height();
    const double detailH = detail_.height();
    // Centres the two lines, with a gap of 1 between them, on the height of the moon row.
    const double textTop = y + (moonRowH - nameH - 1 - detailH) / 2;
    phaseName_.drawClipped(p, QRectF(textX, textTop, textW, nameH), theme.textPrimary.color(),
                           Qt::AlignLeft | Qt::AlignVCenter);
    detail_.draw(p, QRectF(textX, textTop + nameH + 1, textW, detailH), theme.textSecondary.color(),
                 Qt::AlignLeft | Qt::AlignVCenter);
}
