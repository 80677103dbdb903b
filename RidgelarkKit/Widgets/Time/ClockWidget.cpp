/*
 * Shows the time in rolling digits, with seconds, a meridiem marker and the date where size and
 * settings allow, and offers pickers for its font and colours. refresh turns the current time into
 * a ClockFace, passes the digits to their child widgets and then calls relayout, which measures
 * the texts just set, so that order matters. paintEvent draws only the marker and the date. Ticks
 * stay cheap through three caches: the face is kept by minute, the font measures by design and the
 * text widths by digit shape.
 */
#include "Widgets/Time/ClockWidget.h"

#include <array>

#include "Services/Core/AppSettings.h"
#include "Services/Time/DatePatternFormatter.h"
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Theme/RollingNumber.h"
#include "Theme/Symbols.h"
#include "Widgets/Kit/TickCoordinator.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <numeric>

namespace {

// The tile reads its options and the settings pickers store them under these same keys.
const QString kFont = QString::fromLatin1(ClockWidget::kFontKey);
const QString kStyle = QString::fromLatin1(ClockWidget::kStyleKey);

constexpr double kStackSpacing = 3;
constexpr double kRowSpacing = 3;
constexpr double kSecondsSize = 14;
constexpr double kSmallTextSize = 11;
constexpr const char* kDatePattern = "EEEE, d MMM";

} // namespace

// ----------------------------------------------------------------------------------------------
// Descriptor and options

WidgetMetadata ClockWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("clock");
    m.displayName = QStringLiteral("Clock");
    m.symbol = sym("clock");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::banner, WidgetSize::wideTall};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(1);
    m.hasSettings = true;
    return m;
}

WidgetDefinition ClockWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<ClockWidgetView>();
    d.makeSettingsView = makeSettingsViewOf<ClockSettingsView>();
    return d;
}

// Supplies the defaults for font and style, which must match the defaults of the pickers in
// ClockSettingsView; another key passes through without one.
QString ClockWidget::option(const std::optional<WidgetInstance>& instance, const QString& key)
{
    if (key == kFont)
        return TileView::option(instance, key, QStringLiteral("rounded"));
    if (key == kStyle)
        return TileView::option(instance, key, QStringLiteral("gradient"));
    return TileView::option(instance, key);
}

Fonts::Design ClockWidget::designFont(const std::optional<WidgetInstance>& instance)
{
    const QString value = option(instance, kFont);
    if (value == QLatin1String("monospaced"))
        return Fonts::Design::monospaced;
    if (value == QLatin1String("serif"))
        return Fonts::Design::serif;
    // Besides "rounded" itself, an unknown stored value ends here too.
    return Fonts::Design::rounded;
}

ClockColorStyle ClockWidget::colorStyle(const std::optional<WidgetInstance>& instance)
{
    const QString value = option(instance, kStyle);
    if (value == QLatin1String("solid"))
        return ClockColorStyle::solid;
    if (value == QLatin1String("monochrome"))
        return ClockColorStyle::monochrome;
    return ClockColorStyle::gradient;
}

double ClockWidget::digitSize(WidgetSize size)
{
    switch (size) {
    case WidgetSize::small: return 20;
    case WidgetSize::banner:
    case WidgetSize::wideTall: return 34;
    case WidgetSize::tall:
    case WidgetSize::wide:
    case WidgetSize::large:
    case WidgetSize::huge: return 28;
    }
    // Reached only by a value outside the enum. The switch has no default label, so a compiler can
    // warn when a new size is not handled.
    return 28;
}

QString ClockWidget::dateLine(const QDateTime& date, const QTimeZone& zone)
{
    // The formatter and the line cached below are shared by all callers, so this overload is for
    // use from one thread. Callers with different zones replace each other's line whenever the
    // local date or offset differs.
    static DatePatternFormatter shared{QLocale(), QString::fromLatin1(kDatePattern)};
    // The line changes once a day (or with the zone's offset): formatted once for each.
    static QDate day;
    static int offset = 0;
    static QString line;
    const QDateTime local = date.toTimeZone(zone);
    // An invalid date is formatted anew each time and stores a null day, so the next valid date
    // cannot match the cache by accident.
    if (!date.isValid() || local.date() != day || local.offsetFromUtc() != offset) {
        line = shared.format(date, local.offsetFromUtc());
        day = date.isValid() ? local.date() : QDate();
        offset = local.offsetFromUtc();
    }
    return line;
}

QString ClockWidget::dateLine(const QDateTime& date, const QTimeZone& zone, const QLocale& locale)
{
    // A formatter of its own for each call keeps a chosen locale out of the shared cached line.
    DatePatternFormatter formatter(locale, QString::fromLatin1(kDatePattern));
    return formatter.format(date, date.toTimeZone(zone).offsetFromUtc());
}

ClockFace ClockWidget::face(const QDateTime& date, const QTimeZone& zone, WidgetSize size, const AppSettings* settings)
{
    ClockFace f;
    const QDateTime local = date.toTimeZone(zone);
    // Without settings the face falls back to a 24-hour time with seconds and no meridiem.
    f.time = settings ? settings->hourMinute(date, zone) : local.toString(QStringLiteral("HH:mm"));
    // The small tile shows the time alone, so the other parts stay unset, and relayout gives unset
    // parts no room.
    if (size == WidgetSize::small)
        return f;
    if (!settings || settings->showSeconds())
        f.seconds = settings ? settings->twoDigitSeconds(date, zone) : local.toString(QStringLiteral("ss"));
    if (settings && !settings->clock24h())
        f.meridiem = settings->meridiem(date, zone);
    f.date = dateLine(date, zone);
    return f;
}

// ----------------------------------------------------------------------------------------------
// Tile

ClockWidgetView::ClockWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                 QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    const Fonts::Design design = ClockWidget::designFont(this->instance());
    // Empty text and white are placeholders; refresh puts in the real text and colour.
    time_ = new RollingNumber(QString(), Fonts::font(design, ClockWidget::digitSize(size), QFont::DemiBold),
                              Qt::white, env.appearance, this);
    time_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // seconds_ stays null on a small tile, which is why later uses test it first.
    if (size != WidgetSize::small) {
        seconds_ = new RollingNumber(QString(), Fonts::font(design, kSecondsSize, QFont::DemiBold), Qt::white,
                                     env.appearance, this);
        seconds_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    markerLine_.setFont(Fonts::system(kSmallTextSize, QFont::DemiBold));
    dateLine_.setFont(Fonts::system(kSmallTextSize, QFont::Medium));

    if (env.appSettings) {
        connect(env.appSettings, &AppSettings::clock24hChanged, this, &ClockWidgetView::refresh);
        connect(env.appSettings, &AppSettings::showSecondsChanged, this, &ClockWidgetView::refresh);
    }
    setTicking(true);
}

void ClockWidgetView::instanceChanged()
{
    // A kept tile takes its new font and style at once; the measures follow the font's design.
    const Fonts::Design design = ClockWidget::designFont(instance());
    // The fonts are replaced before refresh, because its relayout places the digits by the
    // measures of the new design.
    time_->setTextFont(Fonts::font(design, ClockWidget::digitSize(tileSize()), QFont::DemiBold));
    if (seconds_)
        seconds_->setTextFont(Fonts::font(design, kSecondsSize, QFont::DemiBold));
    refresh();
}

QString ClockWidgetView::timeText() const
{
    return time_->text();
}

QString ClockWidgetView::secondsText() const
{
    return seconds_ ? seconds_->text() : QString();
}

QFont ClockWidgetView::timeFont() const
{
    return Fonts::font(ClockWidget::designFont(instance()), ClockWidget::digitSize(tileSize()), QFont::DemiBold);
}

void ClockWidgetView::refresh()
{
    const Theme& t = theme();
    // Kept to find out at the end whether anything the view itself paints has changed.
    const ClockFace before = face_;
    // Within one minute only the seconds change: the hours, minutes, meridiem and date (each a
    // locale formatting) are worked out again when the minute, the zone's offset or a setting moves.
    const QDateTime date = now();
    const QTimeZone zone = timeZone();
    const AppSettings* settings = env().appSettings;
    const qint64 seconds = date.toSecsSinceEpoch();
    // Rounds down to the minute for times before 1970 as well: second 125 gives 2, and second -1
    // gives (-1 - 59) / 60 = -1, where plain division would give 0 and merge it with the minute
    // after. The offset and the two settings complete the key, so a daylight saving change or a
    // switched setting renews the face within the same minute.
    const std::array<qint64, 4> minute{(seconds - ((seconds % 60) + 60) % 60) / 60,
                                       zone.offsetFromUtc(date), settings && settings->clock24h() ? 1 : 0,
                                       settings && settings->showSeconds() ? 1 : 0};
    if (minute != faceMinute_ || !faceValid_) {
        face_ = ClockWidget::face(date, zone, tileSize(), settings);
        faceMinute_ = minute;
        faceValid_ = true;
    } else if (face_.seconds) {
        face_.seconds = settings ? settings->twoDigitSeconds(date, zone) : date.toTimeZone(zone).toString(QStringLiteral("ss"));
    }
    time_->setText(face_.time);
    switch (ClockWidget::colorStyle(instance())) {
    case ClockColorStyle::solid: time_->setColor(t.accent.color()); break;
    case ClockColorStyle::monochrome: time_->setColor(t.textPrimary.color()); break;
    case ClockColorStyle::gradient: time_->setGradient(t.textPrimary.color(), t.accent.color()); break;
    }
    if (seconds_) {
        if (face_.seconds)
            seconds_->setText(*face_.seconds);
        seconds_->setColor(t.accent.color());
        // With seconds switched off the widget stays but is hidden, ready for the setting to come
        // back.
        seconds_->setVisible(face_.seconds.has_value());
    }
    relayout();
    // The digits repaint themselves; the view itself only draws the meridiem and the date.
    if (face_.meridiem != before.meridiem || face_.date != before.date || face_.time.size() != before.time.size())
        update();
}

void ClockWidgetView::resizeEvent(QResizeEvent*)
{
    relayout();
}

const ClockWidgetView::Measures& ClockWidgetView::measures()
{
    const Fonts::Design design = ClockWidget::designFont(instance());
    // The design is a sufficient key, since the sizes are fixed for a tile and the marker and date
    // fonts do not follow the design.
    if (measures_ && measures_->design == design)
        return *measures_;
    auto take = [](const QFont& f) {
        const QFontMetricsF m(f);
        return LineMetrics{m.ascent(), m.descent(), m.height(), m.capHeight()};
    };
    const QFont seconds = Fonts::font(design, kSecondsSize, QFont::DemiBold);
    timeFont_ = timeFont();
    secondsFont_ = seconds;
    // The cached widths were measured in the old font. A shape such as "00:00" would still match,
    // so they have to be dropped along with it.
    timeCells_ = {};
    secondsCells_ = {};
    measures_ = Measures{design, take(timeFont_), take(seconds), take(markerLine_.font()), take(dateLine_.font())};
    return *measures_;
}

void ClockWidgetView::relayout()
{
    const Measures& m = measures();
    const LineMetrics& timeMetrics = m.time;
    const LineMetrics& secMetrics = m.seconds;
    const LineMetrics& smallMetrics = m.marker;
    // Set before the widths are taken below, as naturalWidth measures the current text.
    markerLine_.setText(face_.meridiem.value_or(QString()));
    dateLine_.setText(face_.date.value_or(QString()));

    // The time row: the time, then the seconds and the marker, on one baseline.
    const bool showSeconds = face_.seconds.has_value();
    const bool showMeridiem = face_.meridiem.has_value();
    // Digits stand in equal cells (see RollingNumber), so a text is as wide as any other with
    // digits in the same places: measured once for each such shape, not on every tick.
    const auto cells = [](CellWidth& cached, const QFont& font, const QString& text) {
        // "12:47" and "09:31" both become "00:00" and share one measurement, while "9:31" becomes
        // "0:00" and is measured again.
        QString shape = text;
        for (QChar& c : shape)
            if (c.isDigit())
                c = QLatin1Char('0');
        if (!cached.valid || cached.text != shape) {
            const std::vector<double> a = RollingNumber::advances(font, text);
            cached = CellWidth{shape, std::accumulate(a.begin(), a.end(), 0.0), true};
        }
        return cached.width;
    };
    // The extra 1 keeps the box a little wider than its text. For the marker and the date, a box
    // narrower than the natural width would make TextLine shrink or cut them.
    const double secWidth = showSeconds ? cells(secondsCells_, secondsFont_, *face_.seconds) + 1 : 0;
    const double merWidth = showMeridiem ? markerLine_.naturalWidth() + 1 : 0;
    const double trailing = (showSeconds ? kRowSpacing + secWidth : 0) + (showMeridiem ? kRowSpacing + merWidth : 0);
    const double natural = cells(timeCells_, timeFont_, time_->text()) + 1;
    // Only the time gives way in a narrow view: with a width of 100, 20 for the trailing parts and
    // a natural width of 90, it gets 80. It never drops below 1.
    const double timeWidth = std::max(1.0, std::min(natural, width() - trailing));
    const double rowWidth = timeWidth + trailing;

    // Line boxes stacked and centred as a whole. When they are taller than the view, the room
    // above the digits (accents the digits never use) gives way first.
    double above = std::max({timeMetrics.ascent, showSeconds ? secMetrics.ascent : 0.0,
                             showMeridiem ? smallMetrics.ascent : 0.0});
    const double below = std::max({timeMetrics.descent, showSeconds ? secMetrics.descent : 0.0,
                                   showMeridiem ? smallMetrics.descent : 0.0});
    const bool withDate = face_.date.has_value();
    const double dateHeight = withDate ? m.date.height : 0;
    const double spacing = withDate ? kStackSpacing : 0;
    // With above 30, below 8, spacing 3 and a date of 14, the stack is 55 high. In a view 52 high
    // the overflow is 3, so above becomes 27, provided the capital height is at most 26.
    const double overflow = above + below + spacing + dateHeight - height();
    if (overflow > 0)
        above = std::max(timeMetrics.capHeight + 1, above - overflow);
    const double total = above + below + spacing + dateHeight;
    // Negative when the stack is still too tall after that cut; it then sticks out equally at top
    // and bottom.
    const double top = (height() - total) / 2;
    const double baseline = top + above;

    double x = (width() - rowWidth) / 2;
    // The box keeps the full ascent even where above was cut, so centring the text vertically in
    // it puts the digits on the shared baseline. The seconds and the marker are placed in the same
    // way, each with its own ascent.
    timeRect_ = QRectF(x, baseline - timeMetrics.ascent, timeWidth, timeMetrics.height);
    x += timeWidth;
    if (showSeconds) {
        x += kRowSpacing;
        secondsRect_ = QRectF(x, baseline - secMetrics.ascent, secWidth, secMetrics.height);
        x += secWidth;
    } else {
        secondsRect_ = QRectF();
    }
    if (showMeridiem) {
        x += kRowSpacing;
        meridiemRect_ = QRectF(x, baseline - smallMetrics.ascent, merWidth, smallMetrics.height);
    } else {
        meridiemRect_ = QRectF();
    }
    if (withDate) {
        // A date wider than the view gets the full width, and drawing then cuts it with an
        // ellipsis unless it may shrink.
        const double dateWidth = std::min(double(width()), dateLine_.naturalWidth() + 1);
        dateRect_ = QRectF((width() - dateWidth) / 2, baseline + below + spacing, dateWidth, dateHeight);
    } else {
        dateRect_ = QRectF();
    }

    // Rounds outward to whole pixels, so the child widget covers all of its computed box.
    time_->setGeometry(timeRect_.toAlignedRect());
    if (seconds_ && showSeconds)
        seconds_->setGeometry(secondsRect_.toAlignedRect());
}

void ClockWidgetView::paintEvent(QPaintEvent* event)
{
    // The rolling digits repaint the view beneath them many times a second: only the lines
    // inside the repainted area are drawn.
    const QRect dirty = event->rect();
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor secondary = theme().textSecondary.color();
    // Compared in whole pixels rounded outward, so a line that only touches the repainted area at
    // its edge is still drawn.
    if (face_.meridiem && dirty.intersects(meridiemRect_.toAlignedRect()))
        markerLine_.draw(p, meridiemRect_, secondary, Qt::AlignLeft | Qt::AlignVCenter);
    if (face_.date && dirty.intersects(dateRect_.toAlignedRect()))
        dateLine_.draw(p, dateRect_, secondary, Qt::AlignCenter);
}

// ----------------------------------------------------------------------------------------------
// Settings side

ClockSettingsView::ClockSettingsView(const TileContext& env, WidgetInstance instance,
                                     WidgetDefinition::Commit commit, QWidget* parent)
    : TileSettingsView(env, std::move(instance), std::move(commit), QStringLiteral("Clock Settings"), parent)
{
    // Each pair is the visible label and the stored value. The stored values must match the
    // strings colorStyle compares; one it does not know would show as gradient.
    design_ = addPicker(QStringLiteral("Design:"), kStyle,
                        {{QStringLiteral("Gradient"), QStringLiteral("gradient")},
                         {QStringLiteral("Solid"), QStringLiteral("solid")},
                         {QStringLiteral("Mono"), QStringLiteral("monochrome")}},
                        QStringLiteral("gradient"));
    // "Mono" is stored as "monospaced" here but as "monochrome" in the picker above, so the two
    // lists cannot be shared. designFont reads these values.
    font_ = addPicker(QStringLiteral("Font:"), kFont,
                      {{QStringLiteral("Rounded"), QStringLiteral("rounded")},
                       {QStringLiteral("Mono"), QStringLiteral("monospaced")},
                       {QStringLiteral("Serif"), QStringLiteral("serif")}},
                      QStringLiteral("rounded"));
}
