/*
 * Draws the current week or month from the clock's date and the locale. Ticks compare the local
 * date with shown_ and ask for a repaint when it differs; paintEvent() reads the clock again and
 * picks the strip or the grid by tile size. Both layouts take their title from title(), draw their
 * days through paintDay() and note today in marked_. The weekday arithmetic uses Qt's numbering,
 * Monday 1 to Sunday 7.
 */
#include "Widgets/Calendar/CalendarWidget.h"

#include "Services/Time/DatePatternFormatter.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileText.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
constexpr double kColumnGap = 2;
constexpr double kRowGap = 2;
constexpr double kDayHeight = 14;

double lineHeight(const QFont& font)
{
    return std::ceil(QFontMetricsF(font).height());
}
} // namespace

WidgetMetadata CalendarWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("calendar");
    m.displayName = QStringLiteral("Calendar");
    m.symbol = sym("calendar");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition CalendarWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<CalendarView>();
    return d;
}

// An invalid date returns the default values. Otherwise leading is the distance from the week's
// first day to the 1st, with 7 added before the remainder so it cannot turn negative. For a month
// of 31 days starting on a Tuesday, a Monday week gives (2 - 1 + 7) % 7 = 1 and a Sunday week (2 -
// 7 + 7) % 7 = 2.
CalendarMonth CalendarMonth::of(const QDate& today, Qt::DayOfWeek firstDay)
{
    CalendarMonth m;
    if (!today.isValid())
        return m;
    m.today = today.day();
    const QDate first(today.year(), today.month(), 1);
    m.daysInMonth = first.daysInMonth();
    m.leading = (first.dayOfWeek() - int(firstDay) + 7) % 7;
    // Adding 6 rounds the division up: 1 empty cell and 31 days give 38 / 7 = 5 rows.
    m.rows = (m.leading + m.daysInMonth + 6) / 7;
    return m;
}

CalendarView::CalendarView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                           QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Set before ticking starts, so a tick on the same day finds nothing to redraw.
    shown_ = local(now()).date();
    setTicking(true);
}

// Defined here because the unique_ptr needs the complete DatePatternFormatter to delete it, and
// the header only declares that class.
CalendarView::~CalendarView() = default;

QStringList CalendarView::weekdayHeaders(const QLocale& locale)
{
    QStringList out;
    const int first = int(locale.firstDayOfWeek());
    // Shifts to a zero-based day, wraps, and shifts back to Qt's 1 to 7. With Sunday first (7), i
    // = 0 gives 7 and i = 1 gives 1, Monday.
    for (int i = 0; i < 7; ++i)
        out.append(locale.standaloneDayName((first - 1 + i) % 7 + 1, QLocale::NarrowFormat));
    return out;
}

QList<QDate> CalendarView::weekStrip(const QDate& today, Qt::DayOfWeek firstDay)
{
    QList<QDate> days;
    if (!today.isValid())
        return days;
    // Steps back to the start of the week: on a Wednesday (3) with Sunday first (7) that is (3 - 7
    // + 7) % 7 = 3 days. On the first day itself it is 0.
    const QDate start = today.addDays(-((today.dayOfWeek() - int(firstDay) + 7) % 7));
    for (int i = 0; i < 7; ++i)
        days.append(start.addDays(i));
    return days;
}

QString CalendarView::title(const QDate& date)
{
    // Every paint asks for the title, so the last one is kept and formatted again only for another
    // date. The formatter is built once and keeps the locale of that first call.
    if (date == titleDate_ && !titleText_.isEmpty())
        return titleText_;
    const QLocale locale;
    if (!titleFormat_)
        titleFormat_ = std::make_unique<DatePatternFormatter>(
            locale, DatePatternFormatter::bestPattern(locale, QStringLiteral("yMMMM")));
    // Noon stays clear of midnight, which a daylight saving change can skip in some zones.
    const QDateTime noon(date, QTime(12, 0));
    titleText_ = titleFormat_->format(noon, noon.offsetFromUtc());
    titleDate_ = date;
    return titleText_;
}

void CalendarView::tick(const QDateTime& now)
{
    // Only the date is shown: a new day (or month) redraws, other ticks do nothing.
    const QDate date = local(now).date();
    if (date != shown_) {
        shown_ = date;
        update();
    }
}

void CalendarView::paintDay(QPainter& p, const QRectF& cell, int day, bool isToday, double fontSize)
{
    const Theme& t = theme();
    if (isToday) {
        // The circle takes the shorter side of the cell as its diameter, so it stays round and
        // inside the cell.
        const double d = std::min(cell.width(), cell.height());
        p.setPen(Qt::NoPen);
        p.setBrush(t.accent.color(0.95));
        p.drawEllipse(QRectF(cell.center().x() - d / 2, cell.center().y() - d / 2, d, d));
    }
    TileText::drawLine(p, cell, QString::number(day),
                       TileText::font(fontSize, isToday ? QFont::Bold : QFont::Normal, Fonts::Design::rounded),
                       isToday ? QColor(Qt::white) : t.textSecondary.color(), Qt::AlignCenter, 0.8);
}

void CalendarView::paintWeek(QPainter& p, const QDate& today)
{
    const Theme& t = theme();
    const QRectF area = QRectF(rect()).adjusted(6, 6, -6, -6);
    const QFont titleFont = TileText::font(10, QFont::DemiBold);
    const double titleH = lineHeight(titleFont);
    const double rowH = 18;
    const double total = titleH + 4 + rowH;
    const double top = area.top() + std::max(0.0, (area.height() - total) / 2);
    TileText::drawLine(p, QRectF(area.left(), top, area.width(), titleH), title(today), titleFont,
                       t.textPrimary.color(), Qt::AlignCenter, 0.85);
    const QList<QDate> days = weekStrip(today, QLocale().firstDayOfWeek());
    const double gap = 3;
    // Seven cells share what six gaps leave: an area 158 wide gives (158 - 18) / 7 = 20 per cell.
    const double cellW = (area.width() - gap * 6) / 7;
    for (int i = 0; i < days.size(); ++i) {
        const QRectF cell(area.left() + i * (cellW + gap), top + titleH + 4, cellW, rowH);
        const bool isToday = days[i] == today;
        if (isToday)
            marked_ = days[i];
        paintDay(p, cell, days[i].day(), isToday, 10);
    }
}

void CalendarView::paintMonth(QPainter& p, const QDate& today)
{
    const Theme& t = theme();
    const QRectF area = QRectF(rect()).adjusted(8, 8, -8, -8);
    const QFont titleFont = TileText::font(11, QFont::DemiBold);
    const QFont headerFont = TileText::font(7, QFont::DemiBold);
    const double titleH = lineHeight(titleFont);
    const double headerH = lineHeight(headerFont);
    const double spacing = 5;
    const CalendarMonth month = CalendarMonth::of(today, QLocale().firstDayOfWeek());
    // Day rows are 14 points high, less where six rows would not fit the tile.
    const double free = area.height() - titleH - headerH - 2 * spacing - kRowGap * (month.rows - 1);
    // With five rows, 80 free points would give 16 each and are held to 14; with six rows, 66 give
    // 11. Flooring keeps the rows at whole heights.
    const double dayH = std::clamp(std::floor(free / month.rows), 8.0, kDayHeight);
    const double cellW = std::max(10.0, (area.width() - kColumnGap * 6) / 7);
    // Computed back from the cell width, which may have been raised to its minimum of 10, so the
    // grid stays centred even when it is wider than the area.
    const double gridW = cellW * 7 + kColumnGap * 6;
    const double left = area.center().x() - gridW / 2;

    double y = area.top();
    TileText::drawLine(p, QRectF(area.left(), y, area.width(), titleH), title(today), titleFont, t.textPrimary.color(),
                       Qt::AlignCenter, 0.85);
    y += titleH + spacing;
    const QStringList headers = weekdayHeaders(QLocale());
    for (int i = 0; i < headers.size(); ++i)
        TileText::drawLine(p, QRectF(left + i * (cellW + kColumnGap), y, cellW, headerH), headers[i], headerFont,
                           t.textSecondary.color(0.7), Qt::AlignCenter);
    y += headerH + spacing;
    for (int day = 1; day <= month.daysInMonth; ++day) {
        // The day's cell counted from the grid's top left. With one leading cell, day 6 has index
        // 6 and ends the first row; day 7 has index 7 and starts the second.
        const int index = month.leading + day - 1;
        const QRectF cell(left + (index % 7) * (cellW + kColumnGap), y + (index / 7) * (dayH + kRowGap), cellW, dayH);
        const bool isToday = day == month.today;
        if (isToday)
            marked_ = QDate(today.year(), today.month(), day);
        paintDay(p, cell, day, isToday, 9);
    }
}

void CalendarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Cleared before drawing; the layout sets it again when it reaches today's cell.
    marked_ = QDate();
    const QDate today = local(now()).date();
    // Any repaint may be the first to see a new day, so the date is noted here too and the next
    // tick does not redraw for it again.
    shown_ = today;
    if (showsWeekStrip())
        paintWeek(p, today);
    else
        paintMonth(p, today);
}
