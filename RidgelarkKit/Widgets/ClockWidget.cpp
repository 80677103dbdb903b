/*
 * Builds the texts of a clock, shows them in a tile and edits the tile's two options on a settings
 * side. ClockWidget::face() turns a moment and the app settings into a ClockFace; the view keeps
 * it in face_, hands the digits to RollingNumber children and paints the meridiem and date itself.
 * Ticks, theme changes and clock setting changes lead to refresh(), which replaces face_ before
 * relayout() measures it. The settings side works on its own copy of the instance and passes
 * changed copies to the commit callback. Both sides read stored options through option(), so they
 * share its defaults.
 */
#include "Widgets/ClockWidget.h"

#include "Services/AppSettings.h"
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Widgets/RollingNumber.h"
#include "Widgets/Symbols.h"
#include "Widgets/TickCoordinator.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimeZone>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>
#include <unicode/smpdtfmt.h>
#include <unicode/simpletz.h>

namespace {

const QString kFont = QString::fromLatin1(ClockWidget::kFontKey);
const QString kStyle = QString::fromLatin1(ClockWidget::kStyleKey);

// kStackSpacing is the vertical gap between the time row and the date; kRowSpacing is the
// horizontal gap before the seconds and again before the meridiem.
constexpr double kStackSpacing = 3;
constexpr double kRowSpacing = 3;
constexpr double kSecondsSize = 14;
constexpr double kSmallTextSize = 11;

// One "EEEE, d MMM" formatter for a locale. The zone is handed over as the fixed offset in effect
// at the formatted moment, so Qt's zone data decides the wall time, as everywhere else.
class DateLineFormatter {
public:
    // Qt's locale is carried over to ICU by its BCP 47 tag. A tag ICU rejects falls back to the
    // root locale, so a formatter can still be built.
    explicit DateLineFormatter(const QLocale& locale)
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray tag = locale.bcp47Name().toLatin1();
        icu::Locale icuLocale = icu::Locale::forLanguageTag(tag.constData(), status);
        if (U_FAILURE(status))
            icuLocale = icu::Locale::getRoot();
        // ICU calls return at once when handed a status that already holds a failure, so an error
        // from the tag must be cleared before the pattern is parsed.
        status = U_ZERO_ERROR;
        format_ = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString(u"EEEE, d MMM"), icuLocale, status);
        // Without a usable pattern format_ stays null, and format() then answers with an empty
        // string.
        if (U_FAILURE(status))
            format_.reset();
    }

    QString format(const QDateTime& date)
    {
        if (!format_ || !date.isValid())
            return QString();
        const int offsetSeconds = date.toLocalTime().offsetFromUtc();
        // The zone object is replaced only when the offset differs from the last one used, as
        // after a change to or from summer time. offset_ must therefore always describe the zone
        // format_ holds now.
        if (!offset_ || *offset_ != offsetSeconds) {
            // adoptTimeZone() takes ownership, so the new object is not deleted here. ICU counts
            // the offset in milliseconds: two hours east is 7200 seconds, handed over as 7200000.
            format_->adoptTimeZone(new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString(u"local")));
            offset_ = offsetSeconds;
        }
        icu::UnicodeString out;
        format_->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
        // Both libraries use 16-bit UTF-16 units, which allows the cast. The length is passed
        // because the ICU buffer need not end in a zero, and QString copies the text before out
        // goes away.
        return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
    }

private:
    std::unique_ptr<icu::SimpleDateFormat> format_;
    std::optional<int> offset_;
};

// Built on first use and kept until the program ends, so callers may hold the reference. Both
// views use it when the environment has no theme store.
const Theme& fallbackTheme()
{
    static const Theme theme = Theme::defaultTheme();
    return theme;
}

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
    d.makeView = [](const AppEnvironment& env, WidgetSize size, const std::optional<WidgetInstance>& instance,
                    QWidget* parent) -> QWidget* { return new ClockWidgetView(env, size, instance, parent); };
    d.makeSettingsView = [](const AppEnvironment& env, WidgetInstance instance, WidgetDefinition::Commit commit,
                            QWidget* parent) -> QWidget* {
        return new ClockSettingsView(env, std::move(instance), std::move(commit), parent);
    };
    return d;
}

// A stored value is returned as it is, even when it is none of the known choices; the defaults
// apply only when the key is missing. A key other than the two options gives an empty string.
QString ClockWidget::option(const std::optional<WidgetInstance>& instance, const QString& key)
{
    if (instance && instance->settings) {
        const auto it = instance->settings->find(key);
        if (it != instance->settings->end())
            return it->second;
    }
    if (key == kFont)
        return QStringLiteral("rounded");
    if (key == kStyle)
        return QStringLiteral("gradient");
    return QString();
}

// A value that is not recognised is drawn as rounded, the same as the default. The settings side
// shows such a value as no selection, since it looks for the stored string itself.
Fonts::Design ClockWidget::designFont(const std::optional<WidgetInstance>& instance)
{
    const QString value = option(instance, kFont);
    if (value == QLatin1String("monospaced"))
        return Fonts::Design::monospaced;
    if (value == QLatin1String("serif"))
        return Fonts::Design::serif;
    return Fonts::Design::rounded;
}

// Falls back to gradient for an unknown value, in the same way as designFont().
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
    // There is no default label, so a compiler that checks enum switches can point out a size
    // added later. The return after the switch covers values outside the enum.
    switch (size) {
    case WidgetSize::small: return 20;
    case WidgetSize::banner:
    case WidgetSize::wideTall: return 34;
    case WidgetSize::tall:
    case WidgetSize::wide:
    case WidgetSize::large:
    case WidgetSize::huge: return 28;
    }
    return 28;
}

QString ClockWidget::dateLine(const QDateTime& date)
{
    // Made on the first call with the default locale of that moment, so a later change of the
    // default locale does not reach it. It keeps the last offset between calls, so calls must stay
    // on one thread. The braces keep the line from being read as a function declaration.
    static DateLineFormatter shared{QLocale()};
    return shared.format(date);
}

QString ClockWidget::dateLine(const QDateTime& date, const QLocale& locale)
{
    DateLineFormatter formatter(locale);
    return formatter.format(date);
}

// A small tile gets the time alone. Without settings the face is in 24-hour form with seconds and
// no meridiem: 15:04:05 gives "15:04" and "05". With settings, the seconds follow showSeconds()
// and the meridiem is filled only when the 24-hour clock is off.
ClockFace ClockWidget::face(const QDateTime& date, WidgetSize size, const AppSettings* settings)
{
    ClockFace f;
    const QDateTime local = date.toLocalTime();
    f.time = settings ? settings->hourMinute(date) : local.toString(QStringLiteral("HH:mm"));
    if (size == WidgetSize::small)
        return f;
    if (!settings || settings->showSeconds())
        f.seconds = settings ? settings->twoDigitSeconds(date) : local.toString(QStringLiteral("ss"));
    if (settings && !settings->clock24h())
        f.meridiem = settings->meridiem(date);
    // The date is set even when the formatter returns an empty text, so relayout() still keeps
    // room for its line.
    f.date = dateLine(date);
    return f;
}

// ----------------------------------------------------------------------------------------------
// Tile

ClockWidgetView::ClockWidgetView(const AppEnvironment& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                 QWidget* parent)
    : QWidget(parent), env_(env), size_(size), instance_(std::move(instance))
{
    setAttribute(Qt::WA_TranslucentBackground);
    const Fonts::Design design = ClockWidget::designFont(instance_);
    // The children start with empty text; the refresh() at the end of the constructor fills and
    // places them.
    time_ = new RollingNumber(QString(), Fonts::font(design, ClockWidget::digitSize(size_), QFont::DemiBold),
                              Qt::white, this);
    time_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // In a small tile seconds_ is never created, so each later use has to test the pointer first.
    if (size_ != WidgetSize::small) {
        seconds_ = new RollingNumber(QString(), Fonts::font(design, kSecondsSize, QFont::DemiBold), Qt::white, this);
        seconds_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }

    if (env_.tickCoordinator)
        connect(env_.tickCoordinator, &TickCoordinator::nowChanged, this, &ClockWidgetView::refresh);
    // refresh() asks for a repaint only when the texts change. A new theme can leave the texts
    // alone and still recolour the meridiem and date, hence the extra update().
    if (env_.themeStore)
        connect(env_.themeStore, &ThemeStore::currentChanged, this, [this] {
            refresh();
            update();
        });
    if (env_.appSettings) {
        connect(env_.appSettings, &AppSettings::clock24hChanged, this, &ClockWidgetView::refresh);
        connect(env_.appSettings, &AppSettings::showSecondsChanged, this, &ClockWidgetView::refresh);
    }
    // Has to come last: it writes to time_ and, where it exists, seconds_.
    refresh();
}

// The coordinator's moment is preferred, so the text shows the tick that caused the refresh and
// not a slightly later reading of the system clock.
QDateTime ClockWidgetView::now() const
{
    return env_.tickCoordinator ? env_.tickCoordinator->now() : QDateTime::currentDateTime();
}

const Theme& ClockWidgetView::theme() const
{
    return env_.themeStore ? env_.themeStore->current() : fallbackTheme();
}

QString ClockWidgetView::timeText() const
{
    return time_->text();
}

QString ClockWidgetView::secondsText() const
{
    return seconds_ ? seconds_->text() : QString();
}

// Must give the same font the constructor hands to time_, because relayout() measures the digits
// with it. If the two differed, the child would be too wide or would cut its text.
QFont ClockWidgetView::timeFont() const
{
    return Fonts::font(ClockWidget::designFont(instance_), ClockWidget::digitSize(size_), QFont::DemiBold);
}

void ClockWidgetView::refresh()
{
    const Theme& t = theme();
    // A copy, not a reference, since face_ is overwritten on the next line and the old texts are
    // compared at the end.
    const ClockFace before = face_;
    face_ = ClockWidget::face(now(), size_, env_.appSettings);
    time_->setText(face_.time);
    switch (ClockWidget::colorStyle(instance_)) {
    case ClockColorStyle::solid: time_->setColor(t.accent.color()); break;
    case ClockColorStyle::monochrome: time_->setColor(t.textPrimary.color()); break;
    case ClockColorStyle::gradient: time_->setGradient(t.textPrimary.color(), t.accent.color()); break;
    }
    // With seconds switched off the child is hidden and keeps its last text; relayout() then gives
    // it no width in the row.
    if (seconds_) {
        if (face_.seconds)
            seconds_->setText(*face_.seconds);
        seconds_->setColor(t.accent.color());
        seconds_->setVisible(face_.seconds.has_value());
    }
    // Runs after the texts are set because it measures face_ and time_->text(). The length of the
    // time counts in the repaint test below because going from "9:59" to "10:00" widens the row
    // and moves the meridiem, though its own text is unchanged.
    relayout();
    // The digits repaint themselves; the view itself only draws the meridiem and the date.
    if (face_.meridiem != before.meridiem || face_.date != before.date || face_.time.size() != before.time.size())
        update();
}

void ClockWidgetView::resizeEvent(QResizeEvent*)
{
    relayout();
}

// Works out where each text goes from face_ and the widget's size. The rectangles are kept for
// paintEvent(), and the digit children are moved at once. It must run after each change of either
// input.
void ClockWidgetView::relayout()
{
    const QFontMetricsF timeMetrics(timeFont());
    const QFontMetricsF secMetrics(Fonts::font(ClockWidget::designFont(instance_), kSecondsSize, QFont::DemiBold));
    const QFontMetricsF smallMetrics(Fonts::system(kSmallTextSize, QFont::DemiBold));
    const QFontMetricsF dateMetrics(Fonts::system(kSmallTextSize, QFont::Medium));

    // The time row: the time, then the seconds and the marker, on one baseline.
    const bool showSeconds = face_.seconds.has_value();
    const bool showMeridiem = face_.meridiem.has_value();
    // The extra unit leaves room for rounding of the fractional text width, so the last character
    // is not cut.
    const double secWidth = showSeconds ? secMetrics.horizontalAdvance(*face_.seconds) + 1 : 0;
    const double merWidth = showMeridiem ? smallMetrics.horizontalAdvance(*face_.meridiem) + 1 : 0;
    const double trailing = (showSeconds ? kRowSpacing + secWidth : 0) + (showMeridiem ? kRowSpacing + merWidth : 0);
    const double natural = timeMetrics.horizontalAdvance(time_->text()) + 1;
    // The seconds and meridiem keep their full width and the time gives way. In a view 100 wide
    // with 24 of trailing parts, a time of natural width 90 gets 76. The floor of 1 keeps the
    // width positive when the trailing parts alone fill the view.
    const double timeWidth = std::max(1.0, std::min(natural, width() - trailing));
    const double rowWidth = timeWidth + trailing;

    // Line boxes stacked and centred as a whole. When they are taller than the view, the room
    // above the digits (accents the digits never use) gives way first.
    double above = std::max({timeMetrics.ascent(), showSeconds ? secMetrics.ascent() : 0.0,
                             showMeridiem ? smallMetrics.ascent() : 0.0});
    const double below = std::max({timeMetrics.descent(), showSeconds ? secMetrics.descent() : 0.0,
                                   showMeridiem ? smallMetrics.descent() : 0.0});
    const bool withDate = face_.date.has_value();
    const double dateHeight = withDate ? dateMetrics.height() : 0;
    const double spacing = withDate ? kStackSpacing : 0;
    const double overflow = above + below + spacing + dateHeight - height();
    // Say above is 30, below 8, spacing 3 and the date 14 high in a view 50 high: the overflow is
    // 5, above shrinks to 25 and the baseline lands at 25. It never shrinks below the height of a
    // capital plus 1, which keeps the digits whole.
    if (overflow > 0)
        above = std::max(timeMetrics.capHeight() + 1, above - overflow);
    const double total = above + below + spacing + dateHeight;
    // Turns negative when the floor on above still leaves the stack too tall; the excess then
    // hangs over equally at top and bottom.
    const double top = (height() - total) / 2;
    const double baseline = top + above;

    double x = (width() - rowWidth) / 2;
    // Each rectangle in the row starts its own font's ascent above the shared baseline, which
    // lines up texts of different sizes. The full ascent is used here even if above was reduced,
    // so the rectangle may begin above the view's edge.
    timeRect_ = QRectF(x, baseline - timeMetrics.ascent(), timeWidth, timeMetrics.height());
    x += timeWidth;
    if (showSeconds) {
        x += kRowSpacing;
        secondsRect_ = QRectF(x, baseline - secMetrics.ascent(), secWidth, secMetrics.height());
        x += secWidth;
    } else {
        secondsRect_ = QRectF();
    }
    if (showMeridiem) {
        x += kRowSpacing;
        meridiemRect_ = QRectF(x, baseline - smallMetrics.ascent(), merWidth, smallMetrics.height());
    } else {
        meridiemRect_ = QRectF();
    }
    if (withDate) {
        // Capped at the view's width, the same limit at which paintEvent() shortens the text with
        // an ellipsis.
        const double dateWidth = std::min(double(width()), dateMetrics.horizontalAdvance(*face_.date) + 1);
        dateRect_ = QRectF((width() - dateWidth) / 2, baseline + below + spacing, dateWidth, dateHeight);
    } else {
        dateRect_ = QRectF();
    }

    // Widgets need whole pixels. toAlignedRect() rounds outwards, so an extent from 10.4 to 50.2
    // becomes 10 to 51 and no fraction is lost.
    time_->setGeometry(timeRect_.toAlignedRect());
    if (seconds_ && showSeconds)
        seconds_->setGeometry(secondsRect_.toAlignedRect());
}

// Uses the rectangles from the last relayout(), so the two fonts here must stay the same as those
// measured there.
void ClockWidgetView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QColor secondary = theme().textSecondary.color();
    p.setPen(secondary);
    if (face_.meridiem) {
        p.setFont(Fonts::system(kSmallTextSize, QFont::DemiBold));
        p.drawText(meridiemRect_, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *face_.meridiem);
    }
    if (face_.date) {
        const QFont f = Fonts::system(kSmallTextSize, QFont::Medium);
        p.setFont(f);
        const QString shown = QFontMetricsF(f).elidedText(*face_.date, Qt::ElideRight, width());
        p.drawText(dateRect_, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

// ----------------------------------------------------------------------------------------------
// Settings side

namespace {

// The label is what the user sees; the value is what is stored. Values must match the strings
// tested in colorStyle() and designFont(), or a choice would be drawn as the default.
struct Choice {
    const char* label;
    const char* value;
};
// These are the colour styles, stored under kStyle, although their row is labelled "Design:";
// Fonts::Design belongs to the font choices. "Mono" appears in both lists and means "monochrome"
// here and "monospaced" below.
constexpr Choice kDesignChoices[] = {{"Gradient", "gradient"}, {"Solid", "solid"}, {"Mono", "monochrome"}};
constexpr Choice kFontChoices[] = {{"Rounded", "rounded"}, {"Mono", "monospaced"}, {"Serif", "serif"}};

} // namespace

ClockSettingsView::ClockSettingsView(const AppEnvironment& env, WidgetInstance instance,
                                     WidgetDefinition::Commit commit, QWidget* parent)
    : QWidget(parent), env_(env), instance_(std::move(instance)), commit_(std::move(commit))
{
    setAttribute(Qt::WA_TranslucentBackground);
    auto* column = new QVBoxLayout(this);
    column_ = column;
    // The view fits itself to the width it is given (see fitRows()).
    column->setSizeConstraint(QLayout::SetNoConstraint);
    column->setContentsMargins(16, 18, 16, 0);
    column->setSpacing(8);

    title_ = new QLabel(QStringLiteral("Clock Settings"), this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Fonts::rounded(12, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);

    // Adds one labelled row and returns its picker. The handler connected inside copies picker and
    // key because it runs long after this lambda's arguments are gone.
    auto addRow = [&](const QString& label, const QString& key, const auto& choices) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        auto* text = new QLabel(label, this);
        text->setTextFormat(Qt::PlainText);
        text->setFont(Fonts::system(11));
        text->setMinimumWidth(1); // may be cut rather than widen the view
        labels_.append(text);
        auto* picker = new QComboBox(this);
        picker->setFont(Fonts::system(10));
        picker->setFixedWidth(80);
        picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        picker->setMinimumContentsLength(4);
        picker->setAccessibleName(label);
        const QString current = ClockWidget::option(instance_, key);
        for (const Choice& c : choices)
            picker->addItem(QString::fromLatin1(c.label), QString::fromLatin1(c.value));
        // A value the picker does not offer shows as no selection, as it is stored.
        picker->setCurrentIndex(picker->findData(current));
        // Only a choice of the user writes; showing the stored value does not.
        connect(picker, &QComboBox::activated, this, [this, picker, key](int index) {
            choose(key, picker->itemData(index).toString());
        });
        row->addWidget(text, 1);
        row->addWidget(picker);
        column->addLayout(row);
        return picker;
    };
    design_ = addRow(QStringLiteral("Design:"), kStyle, kDesignChoices);
    font_ = addRow(QStringLiteral("Font:"), kFont, kFontChoices);
    column->addStretch(1);

    if (env_.themeStore)
        connect(env_.themeStore, &ThemeStore::currentChanged, this, &ClockSettingsView::applyTheme);
    // applyTheme() and fitRows() use title_, labels_ and both pickers without testing them, so
    // they come after the rows are built.
    applyTheme();
    fitRows();
}

void ClockSettingsView::resizeEvent(QResizeEvent* event)
{
    fitRows();
    QWidget::resizeEvent(event);
}

// The rows keep their 16-point insets and 80-point pickers where the width allows. A narrow back
// side (a wide tile's is about 116 points) gives up the insets first, then picker width down to
// 56 points, so the labels stay readable instead of being cut.
void ClockSettingsView::fitRows()
{
    // The widest label decides for both rows, so the pickers get the same width and line up.
    double label = 0;
    for (QLabel* l : labels_)
        label = std::max(label, QFontMetricsF(l->font()).horizontalAdvance(l->text()) + 2);
    // Must equal the spacing set on each row in the constructor, or the widths below would not add
    // up.
    constexpr double kGap = 6;
    const double available = width();
    // With a label of 40, a width of 116 leaves 70 for the picker and no inset. A width of 200
    // gives the full 80, and an inset of 37 cut to 16. At 90 the picker stops at 56, the inset is
    // 0 and the label has to be cut.
    const int picker = int(std::clamp(available - label - kGap, 56.0, 80.0));
    const int inset = int(std::clamp((available - label - kGap - picker) / 2, 0.0, 16.0));
    column_->setContentsMargins(inset, 18, inset, 0);
    design_->setFixedWidth(picker);
    font_->setFixedWidth(picker);
    // Applies the new margins and widths now instead of waiting for the next layout pass.
    column_->activate();
}

void ClockSettingsView::applyTheme()
{
    const Theme& t = env_.themeStore ? env_.themeStore->current() : fallbackTheme();
    // HexArgb keeps the alpha part, so a half-transparent theme colour stays so in the style
    // sheet.
    const QString primary = t.textPrimary.color().name(QColor::HexArgb);
    const QString secondary = t.textSecondary.color().name(QColor::HexArgb);
    const QString separator = t.separator.color().name(QColor::HexArgb);
    const QString elevated = t.surfaceElevated.color().name(QColor::HexArgb);
    const QString accent = t.accent.color().name(QColor::HexArgb);
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(primary));
    for (QLabel* l : labels_)
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(secondary));
    // The placeholders are the primary text, separator, raised surface and accent colours, in that
    // order. A single arg() call fills them all, including those used more than once.
    const QString picker = QStringLiteral(
        "QComboBox { color: %1; background: rgba(255,255,255,20); border: 1px solid %2; border-radius: 5px;"
        " padding: 1px 6px; min-height: 16px; }"
        "QComboBox::drop-down { border: none; width: 12px; }"
        "QComboBox QAbstractItemView { color: %1; background: %3; selection-background-color: %4;"
        " border: 1px solid %2; }")
                               .arg(primary, separator, elevated, accent);
    design_->setStyleSheet(picker);
    font_->setStyleSheet(picker);
}

// Gives the instances to commit, in order. One without settings first yields a copy with an empty
// map and then one holding the key; one that already has settings yields a single copy with its
// other keys kept. The list is never empty, which choose() relies on when it calls back().
std::vector<WidgetInstance> ClockSettingsView::writes(const WidgetInstance& instance, const QString& key,
                                                      const QString& value)
{
    std::vector<WidgetInstance> out;
    WidgetInstance next = instance;
    if (!next.settings) {
        next.settings.emplace();
        out.push_back(next);
    }
    (*next.settings)[key] = value;
    out.push_back(next);
    return out;
}

void ClockSettingsView::choose(const QString& key, const QString& value)
{
    const std::vector<WidgetInstance> list = writes(instance_, key, value);
    // Stored before committing, so a second choice builds on the first even if this view is not
    // rebuilt. Without a commit callback the choice stays in this view only.
    instance_ = list.back();
    // A commit may lead the grid to rebuild this view; from here on only locals are touched.
    const WidgetDefinition::Commit commit = commit_;
    if (!commit)
        return;
    // The order matters: the last commit carries the complete state.
    for (const WidgetInstance& w : list)
        commit(w);
}
