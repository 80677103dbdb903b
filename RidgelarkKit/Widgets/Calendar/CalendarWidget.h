#pragma once
// The calendar tile ("calendar"): the current month as a grid of days under weekday headers, or
// on the wide size the current week as a strip of seven days, with today on a filled circle.
// Everything comes from the shared clock's date and the user's locale (first weekday, names);
// the tile draws again only when the date changes.
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <memory>

class DatePatternFormatter;

struct CalendarWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// The month grid of a day: empty cells before the 1st, the number of days, and the rows needed.
struct CalendarMonth {
    int leading = 0;
    int daysInMonth = 30;
    int today = 1;
    int rows = 5;
    bool operator==(const CalendarMonth&) const = default;

    static CalendarMonth of(const QDate& today, Qt::DayOfWeek firstDay);
};

class CalendarView : public TileView {
    Q_OBJECT
public:
    CalendarView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                 QWidget* parent = nullptr);
    ~CalendarView() override;

    // The column headers of the month grid: the locale's narrow weekday names, the first column
    // being the locale's first day of the week.
    static QStringList weekdayHeaders(const QLocale& locale);
    // The seven days of the week holding `today`, starting on `firstDay`.
    static QList<QDate> weekStrip(const QDate& today, Qt::DayOfWeek firstDay);
    // The month and year of `date` as the locale writes them ("December 2026", "Dezember 2026").
    QString title(const QDate& date);

    bool showsWeekStrip() const { return tileSize() == WidgetSize::wide; }
    // The day drawn on the filled circle, as last drawn (invalid when none).
    QDate markedDay() const { return marked_; }

protected:
    void tick(const QDateTime& now) override;
    void paintEvent(QPaintEvent*) override;

private:
    void paintWeek(QPainter& p, const QDate& today);
    void paintMonth(QPainter& p, const QDate& today);
    void paintDay(QPainter& p, const QRectF& cell, int day, bool isToday, double fontSize);

    QDate shown_;
    QDate marked_;
    std::unique_ptr<DatePatternFormatter> titleFormat_;
    QDate titleDate_;
    QString titleText_;
};
