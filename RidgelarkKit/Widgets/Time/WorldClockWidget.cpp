/*
 * Draws one row per city: a day or night symbol, the city's name and its current time. The
 * constructor resolves the zones and makes one RollingNumber child per row; from then on zones_,
 * times_ and the first entries of cities() share the same index. The children draw the digits,
 * while paintEvent draws the symbol and name beside or above them. Both resizeEvent and paintEvent
 * place rows from top(), rowHeight() and rowSpacing(), so a change to the row layout must reach
 * both. A tick sets new digit texts and hands on the day or night state, which decides whether the
 * rest is redrawn.
 */
#include "Widgets/Time/WorldClockWidget.h"

#include "Services/Core/AppSettings.h"
#include "Theme/Theme.h"
#include "Theme/Fonts.h"
#include "Theme/RollingNumber.h"
#include "Theme/Symbols.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Time/TimeTileParts.h"

#include <QFontMetricsF>
#include <QPainter>

WidgetMetadata WorldClockWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("worldclock");
    m.displayName = QStringLiteral("World Clock");
    m.symbol = sym("globe");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::huge};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(1);
    return m;
}

WidgetDefinition WorldClockWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<WorldClockView>();
    return d;
}

const std::vector<WorldClockCity>& WorldClockWidget::cities()
{
    // Built on the first call and kept for the whole run, so the returned reference and the labels
    // taken from it stay valid. The order matters: a tile with two rows shows the first two
    // entries, Local and New York.
    static const std::vector<WorldClockCity> table{
        {QStringLiteral("Local"), std::nullopt},
        {QStringLiteral("New York"), QByteArray("America/New_York")},
        {QStringLiteral("London"), QByteArray("Europe/London")},
        {QStringLiteral("Tokyo"), QByteArray("Asia/Tokyo")},
    };
    return table;
}

// Must not exceed the number of entries in cities(), now four, because the constructor and
// paintEvent index that table without a check.
int WorldClockWidget::rows(WidgetSize size)
{
    switch (size) {
    case WidgetSize::wide: return 2;
    case WidgetSize::tall: return 3;
    default: return 4;
    }
}

double WorldClockWidget::rowSpacing(WidgetSize size)
{
    switch (size) {
    case WidgetSize::wide: return 6;
    case WidgetSize::tall: return 7;
    case WidgetSize::large: return 8;
    default: return 6;
    }
}

std::optional<QTimeZone> WorldClockWidget::zone(const std::optional<QByteArray>& id)
{
    // Both a missing id and an unknown one end as nullopt, which callers replace with the tile's
    // timeZone(), so every row has a zone to work with.
    if (!id || !QTimeZone::isTimeZoneIdAvailable(*id))
        return std::nullopt;
    QTimeZone z(*id);
    return z.isValid() ? std::optional<QTimeZone>(z) : std::nullopt;
}

bool WorldClockWidget::isDay(const QDateTime& now, const QTimeZone& zone)
{
    // The hour alone decides: 18:59 gives 18 and is day, 19:00 gives 19 and is night. The same
    // moment can differ by row: 12:00 UTC is 21:00 in Tokyo, so night there, and noon or 13:00 in
    // London, so day.
    const int h = now.toTimeZone(zone).time().hour();
    return h >= 6 && h < 19;
}

namespace {

// The one-column tile's rows stand nearer its edges than the others' (in points).
constexpr double kStackedInset = 2;

bool stacked(WidgetSize size)
{
    return size == WidgetSize::tall;
}

// Used both to draw the digits and to measure their rows and column, so the measured space fits
// what is drawn.
QFont timeFont(WidgetSize size)
{
    return Fonts::rounded(stacked(size) ? 15 : 14, QFont::DemiBold);
}

} // namespace

WorldClockView::WorldClockView(const TileContext& environment, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(environment, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const int n = WorldClockWidget::rows(tileSize());
    for (int i = 0; i < n; ++i) {
        // The zone goes in first because the number made next takes its starting text from
        // zones_.back().
        zones_.push_back(WorldClockWidget::zone(WorldClockWidget::cities()[static_cast<size_t>(i)].id));
        auto* t = new RollingNumber(timeString(zones_.back()), timeFont(tileSize()), theme().textPrimary.color(),
                                    env().appearance, this);
        // Stacked digits start at the left under the city's name; beside a name they end at the
        // right edge.
        t->setAlignment(stacked(tileSize()) ? (Qt::AlignLeft | Qt::AlignVCenter) : (Qt::AlignRight | Qt::AlignVCenter));
        times_.push_back(t);
    }
    setTicking(true);
    // Without settings there is no 12 or 24 hour choice to follow, and timeString() falls back to
    // 24-hour text.
    if (env().appSettings)
        connect(env().appSettings, &AppSettings::clock24hChanged, this, &WorldClockView::refresh);
}

QString WorldClockView::timeString(const std::optional<QTimeZone>& zone) const
{
    if (env().appSettings)
        return env().appSettings->hourMinute(now(), zone.value_or(timeZone()));
    const QDateTime t = now().toTimeZone(zone.value_or(timeZone()));
    return t.toString(QStringLiteral("HH:mm"));
}

QStringList WorldClockView::timeTexts() const
{
    QStringList out;
    for (const RollingNumber* t : times_)
        out << t->text();
    return out;
}

void WorldClockView::tick(const QDateTime& now)
{
    // The digits roll on their own; the rest of a row changes only with its day or night symbol.
    std::size_t drawn = 0;
    for (size_t i = 0; i < times_.size(); ++i) {
        // The text is set on every tick, outside the repaint decision below, because each number
        // is a widget of its own.
        times_[i]->setText(timeString(zones_[i]));
        // Each row's flag is mixed into the hash of the rows before it, so one value stands for
        // the day and night pattern of the whole tile.
        drawn = qHashMulti(drawn, WorldClockWidget::isDay(now, zones_[i].value_or(timeZone())));
    }
    updateWhenChanged(drawn);
}

void WorldClockView::refresh()
{
    const QColor primary = theme().textPrimary.color();
    for (size_t i = 0; i < times_.size(); ++i) {
        times_[i]->setText(timeString(zones_[i]));
        // The numbers keep their own colour, so a theme change has to be passed to each; the
        // update() below covers the names and symbols that paintEvent draws.
        times_[i]->setColor(primary);
    }
    update();
}

// Stacked rows add the name's line to the digits' line; in the other layouts the two stand side by
// side and the taller one counts.
double WorldClockView::rowHeight() const
{
    if (stacked(tileSize()))
        return TimeTileParts::lineHeight(Fonts::system(9)) + TimeTileParts::lineHeight(timeFont(tileSize()));
    return std::max(TimeTileParts::lineHeight(timeFont(tileSize())), TimeTileParts::lineHeight(Fonts::system(11)));
}

double WorldClockView::top() const
{
    const int n = static_cast<int>(times_.size());
    // There is one gap fewer than rows: two rows of 17 with a spacing of 6 take 40, so in a tile
    // 60 high the first row starts at 10.
    const double total = n * rowHeight() + (n - 1) * WorldClockWidget::rowSpacing(tileSize());
    return (height() - total) / 2;
}

void WorldClockView::resizeEvent(QResizeEvent*)
{
    const double inner = width() - 16;
    const double step = rowHeight() + WorldClockWidget::rowSpacing(tileSize());
    for (size_t i = 0; i < times_.size(); ++i) {
        const double y = top() + step * static_cast<double>(i);
        if (stacked(tileSize())) {
            const double headerH = TimeTileParts::lineHeight(Fonts::system(9));
            times_[i]->setGeometry(qRound(kStackedInset), qRound(y + headerH), qRound(width() - 2 * kStackedInset),
                                   qRound(rowHeight() - headerH));
        } else {
            // The label column is as wide as its text; the digits take the rest, right-aligned.
            const double timeW = QFontMetricsF(timeFont(tileSize())).horizontalAdvance(QStringLiteral("00:00")) + 4;
            // The digits end 8 from the right edge: at a width of 150 and a timeW of 40, inner is
            // 134, so they run from 102 to 142.
            times_[i]->setGeometry(qRound(8 + inner - timeW), qRound(y), qRound(timeW), qRound(rowHeight()));
        }
    }
}

void WorldClockView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = this->theme();
    const QDateTime t = now();
    const double step = rowHeight() + WorldClockWidget::rowSpacing(tileSize());
    for (size_t i = 0; i < times_.size(); ++i) {
        const double y = top() + step * static_cast<double>(i);
        const bool day = WorldClockWidget::isDay(t, zones_[i].value_or(timeZone()));
        const QString symbol = day ? sym("sun.max.fill") : sym("moon.stars.fill");
        const QColor symbolColor = day ? TimeTileParts::yellow() : theme.textSecondary.color();
        const QString& label = WorldClockWidget::cities()[i].label;
        if (stacked(tileSize())) {
            // The one-column tile gives the city's name the whole width after its symbol.
            const double h = TimeTileParts::lineHeight(Fonts::system(9));
            const double x = kStackedInset;
            Symbols::paint(p, QRectF(x, y, 12, h), symbol, symbolColor, 9);
            TileText::drawLine(p, QRectF(x + 12 + 3, y, std::max(0.0, width() - 2 * x - 12 - 3), h), label, Fonts::system(9),
                               theme.textSecondary.color(), Qt::AlignLeft | Qt::AlignVCenter, 0.7);
        } else {
            const double h = rowHeight();
            Symbols::paint(p, QRectF(8, y, 16, h), symbol, symbolColor, 11);
            // The name starts at 32, after the margin, symbol and gap, and ends 58 before the
            // right edge to leave room for the digits: at a width of 150 it runs from 32 to 92.
            TileText::drawLine(p, QRectF(8 + 16 + 8, y, width() - 16 - 24 - 50, h), label, Fonts::system(11),
                                    theme.textSecondary.color(), Qt::AlignLeft | Qt::AlignVCenter);
        }
    }
}
