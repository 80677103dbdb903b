/*
 * Draws the countdown tile and runs the popover that edits it. Ticks, theme changes and the
 * store's signals all end in refresh(), which puts the day count into the rolling number, a child
 * widget, and places it through resizeEvent(); paintEvent() then draws the title, unit, hours and
 * date around that child. Layout and painting each compute the same row positions and share the
 * measurements in digits_, so a change to a gap in one has to be made in the other. Edits travel
 * from the popover to the store, whose signals bring them back to the tile.
 */
#include "Widgets/Time/CountdownWidget.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Services/Time/CountdownStore.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Theme.h"
#include "Widgets/Time/CountdownDate.h"
#include "Theme/Fonts.h"
#include "Theme/RollingNumber.h"
#include "Theme/Symbols.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Time/TimeContext.h"
#include "Widgets/Time/TimeTileParts.h"

#include <QDateTimeEdit>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <cmath>
#include <numeric>

WidgetMetadata CountdownWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("countdown");
    m.displayName = QStringLiteral("Countdown");
    m.symbol = sym("hourglass");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::tall};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(30);
    return m;
}

// Only the metadata and the view factory are filled in. The title and target live in the
// CountdownStore rather than in the instance's settings, so tiles given the same store show the
// same countdown.
WidgetDefinition CountdownWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<CountdownView>();
    return d;
}

namespace {

constexpr int kPadding = 12;
// The title field is fixed to this width, which sets the width of the popover: with 12 of padding
// on either side it is at least 274 wide.
constexpr int kContentWidth = 250;

// 22 points on one-column tiles (small and tall), where 30-point digits and their unit do not
// fit side by side; 30 elsewhere.
QFont daysFont(WidgetSize size)
{
    const bool oneColumn = size == WidgetSize::small || size == WidgetSize::tall;
    return Fonts::rounded(oneColumn ? 22 : 30, QFont::Bold);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Editor

CountdownEditorPopover::CountdownEditorPopover(CountdownStore* store, const Theme& theme, KeyboardFocus* keyboard,
                                               QWidget* parent)
    : ArrowPopover(theme, keyboard, parent), store_(store)
{
    auto* column = new QVBoxLayout(this);
    // The arrow's height is added to the top margin so that the fields start below it.
    column->setContentsMargins(kPadding, kPadding + static_cast<int>(arrowHeight), kPadding, kPadding);
    column->setSpacing(8);

    title_ = new QLineEdit(this);
    title_->setPlaceholderText(QStringLiteral("Title"));
    title_->setFixedWidth(kContentWidth);
    column->addWidget(title_);

    auto* dateRow = new QHBoxLayout;
    dateRow->setSpacing(8);
    auto* dateLabel = new QLabel(QStringLiteral("Date"), this);
    dateLabel->setTextFormat(Qt::PlainText);
    date_ = new QDateTimeEdit(this);
    date_->setCalendarPopup(true);
    // The date follows the default locale's short form, while HH keeps the time on the 24-hour
    // clock in every locale.
    date_->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat) + QStringLiteral(" HH:mm"));
    // The fields hold the wall date and time in the user's zone (the store's clock's); the edit
    // keeps them as UTC so that no zone of its own moves them.
    date_->setTimeSpec(Qt::UTC);
    dateRow->addWidget(dateLabel);
    dateRow->addStretch();
    dateRow->addWidget(date_);
    column->addLayout(dateRow);

    done_ = new TileTextButton(QStringLiteral("Done"), Fonts::system(11, QFont::Medium), theme.accent.color(), this);
    column->addWidget(done_, 0, Qt::AlignLeft);

    // The fields are filled before any signal is connected, so opening the editor writes nothing
    // back. Without a store they stay unconnected.
    if (store_) {
        title_->setText(store_->title());
        const QDateTime local = store_->target().toTimeZone(store_->localZone());
        // Only the wall date and time are carried over. A target of 23:00 UTC on 31 December, in a
        // zone one hour ahead, appears as 00:00 on 1 January and is held here as if that were UTC.
        date_->setDateTime(QDateTime(local.date(), local.time(), Qt::UTC));
        // Every change is written to the store at once, and the store saves it.
        connect(title_, &QLineEdit::textEdited, store_, &CountdownStore::setTitle);
        connect(date_, &QDateTimeEdit::dateTimeChanged, store_, [this](const QDateTime& d) {
            if (!store_)
                return;
            // The reverse of the step that filled the field: the wall time is read in the store's
            // zone, so 00:00 on 1 January one hour ahead of UTC becomes 23:00 UTC on 31 December
            // again. A target equal to the stored one is not written.
            const QDateTime target(d.date(), d.time(), store_->localZone());
            if (target != store_->target())
                store_->setTarget(target);
        });
        // textEdited fires only for the user's own typing, so setText() here does not go back to
        // the store. The comparison matters while typing: the store's echo of each keystroke would
        // otherwise reset the text and move the cursor to the end.
        connect(store_, &CountdownStore::titleChanged, this, [this] {
            if (title_->text() != store_->title())
                title_->setText(store_->title());
        });
    }
    connect(done_, &QAbstractButton::clicked, this, &QWidget::close);
    if (keyboard)
        keyboard->attach(title_);
}

void CountdownEditorPopover::focusFirstField()
{
    title_->setFocus(Qt::PopupFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Tile

CountdownView::CountdownView(const TileContext& environment, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(environment, size, std::move(instance), parent), title_(Fonts::system(11, QFont::DemiBold)),
      unit_(Fonts::system(11)), reached_(Fonts::rounded(15, QFont::Bold)), hours_(Fonts::system(10)),
      date_(Fonts::system(9), 0.7)
{
    reached_.setText(QStringLiteral("Reached 🎉"));
    setAttribute(Qt::WA_TranslucentBackground);
    const Theme& theme = this->theme();
    edit_ = new TileSymbolButton(sym("pencil"), 10, theme.textSecondary.color(), 14, this);
    connect(edit_, &QAbstractButton::clicked, this, [this] { setEditing(true); });
    days_ = new RollingNumber(QString(), daysFont(tileSize()), theme.textPrimary.color(), env().appearance, this);
    days_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (timeOf(env()).countdown) {
        connect(timeOf(env()).countdown, &CountdownStore::titleChanged, this, &CountdownView::refresh);
        connect(timeOf(env()).countdown, &CountdownStore::targetChanged, this, &CountdownView::refresh);
    }
    if (env().appearance)
        connect(env().appearance, &AppearanceSettings::reduceTransparencyChanged, this, &CountdownView::refresh);
    // Ticking starts last because a tick calls refresh(), which uses edit_ and days_; neither
    // pointer has an initial value in the class.
    setTicking(true);
}

// The editor is created without a parent, so Qt does not destroy it along with the tile and it has
// to be dismissed here. editor_ is a QPointer and reads as null once the popover is gone.
CountdownView::~CountdownView()
{
    if (editor_)
        editor_->discard();
}

// The number, its unit and the hours line are all derived from this result, which keeps them in
// agreement. Without a store it is a value-initialised CountdownLeft.
TimeTexts::CountdownLeft CountdownView::remaining() const
{
    if (!timeOf(env()).countdown)
        return {};
    return TimeTexts::countdownLeft(now(), timeOf(env()).countdown->target(), timeZone());
}

QString CountdownView::daysText() const
{
    return QString::number(remaining().days);
}

// editor_ itself is the editing state, so there is no flag to keep in step. Asking for the current
// state does nothing, which stops a second popover from opening over the first. Closing only asks
// the popover to close; editor_ is cleared by the handler of closed, the same path a close from
// within the popover takes.
void CountdownView::setEditing(bool editing)
{
    if (editing == this->editing())
        return;
    if (!editing) {
        editor_->close();
        return;
    }
    editor_ = new CountdownEditorPopover(timeOf(env()).countdown, theme(), env().keyboard, nullptr);
    // The popover is still emitting this signal when the handler runs, so it is deleted later,
    // from the event loop, rather than on the spot.
    connect(editor_, &CountdownEditorPopover::closed, this, [this] {
        if (editor_)
            editor_->deleteLater();
        editor_ = nullptr;
    });
    editor_->present(edit_, env().screens);
}

void CountdownView::refresh()
{
    const Theme& theme = this->theme();
    const TimeTexts::CountdownLeft left = remaining();
    // Once the moment has come the number is hidden, and paintEvent() draws the "Reached" text in
    // its place.
    days_->setVisible(!left.past);
    days_->setText(QString::number(left.days));
    if (AppearanceSettings::reducesTransparency(env().appearance))
        days_->setColor(theme.textPrimary.color());
    else
        days_->setGradient(theme.textPrimary.color(), theme.accent.color());
    edit_->setColor(theme.textSecondary.color());
    // Called directly because the number's width depends on its text, which can change while the
    // tile's size does not. It must follow setText(), and the handler ignores its argument, so
    // null is fine.
    resizeEvent(nullptr);
    update();
}

// The taller of the title and the pencil button: a title 13.2 high counts as 14, and beside a
// button 16 high the row is 16.
double CountdownView::titleRowHeight() const
{
    return std::max<double>(std::ceil(title_.height()), edit_->height());
}

// Only exactly 1 is singular; 0 gives "days".
QString CountdownView::unitText() const
{
    return remaining().days == 1 ? QStringLiteral("day") : QStringLiteral("days");
}

// The measured flag is needed besides the text comparison, since an empty count would equal the
// initial empty text and never be measured. Advances of 18.5 and 18.5 give a natural width of 41,
// as the sum starts at 4. Setting width to -1, which no widget has, makes fittedDigits() fit the
// new text.
const CountdownView::Digits& CountdownView::measuredDigits()
{
    if (!digits_.measured || digits_.text != days_->text()) {
        const QFont f = daysFont(tileSize());
        digits_.measured = true;
        digits_.text = days_->text();
        const std::vector<double> advances = RollingNumber::advances(f, digits_.text);
        digits_.natural = std::accumulate(advances.begin(), advances.end(), 4.0);
        digits_.lineHeight = TimeTileParts::lineHeight(f);
        digits_.width = -1;
    }
    return digits_;
}

// measuredDigits() has to run first, as it is what invalidates the fit when the count changes. The
// result depends on the width resizeEvent() gave the number. Unlike natural, drawn has no spare
// points, so the unit can be placed right after the last digit.
const CountdownView::Digits& CountdownView::fittedDigits()
{
    measuredDigits();
    if (digits_.width != days_->width()) {
        // Its size for the tile, made smaller (down to 70 %) by the rolling number where the
        // number and its unit would not fit the width (a tall tile is one column wide).
        digits_.width = days_->width();
        digits_.font = RollingNumber::fittingFont(daysFont(tileSize()), digits_.text, digits_.width);
        const std::vector<double> advances = RollingNumber::advances(digits_.font, digits_.text);
        digits_.drawn = std::accumulate(advances.begin(), advances.end(), 0.0);
        const QFontMetricsF metrics(digits_.font);
        digits_.ascent = metrics.ascent();
        digits_.height = metrics.height();
    }
    return digits_;
}

void CountdownView::resizeEvent(QResizeEvent*)
{
    edit_->move(width() - edit_->width(), qRound((titleRowHeight() - edit_->height()) / 2));
    const double y = titleRowHeight() + 3;
    unit_.setText(unitText());
    const double unitW = unit_.naturalWidth() + 4;
    const Digits& d = measuredDigits();
    // The number gets its natural width unless the unit needs the room. In a tile 100 wide with a
    // unit of 24 + 4, a natural width of 41 is kept, while one of 90 is held to 72 and the digits
    // are fitted to that when painted. The lower bound of 1 covers a tile narrower than the unit.
    const double w = std::max(1.0, std::min(d.natural, width() - unitW));
    days_->setGeometry(0, qRound(y), qRound(w), qRound(d.lineHeight));
}

void CountdownView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& theme = this->theme();
    title_.setText(timeOf(env()).countdown ? timeOf(env()).countdown->title() : QStringLiteral("New Year"));
    const double rowH = titleRowHeight();
    title_.draw(p, QRectF(0, 0, width() - edit_->width() - 4, rowH), theme.textPrimary.color(), Qt::AlignLeft | Qt::AlignVCenter);
    double y = rowH + 3;
    const TimeTexts::CountdownLeft left = remaining();
    const bool small = tileSize() == WidgetSize::small;
    // One-column tiles break their texts onto a second line rather than cut them.
    const bool narrow = small || tileSize() == WidgetSize::tall;
    // A one-row wide tile has no room below the number: its two small lines stand at its right,
    // level with the number.
    const bool beside = tileSize() == WidgetSize::wide;
    // Where the free column to the right of the number, or of the "Reached" text, begins; only the
    // wide tile uses it.
    double lineLeft = 0;
    QString besideHours;
    if (left.past) {
        double h = std::ceil(reached_.height());
        if (narrow) {
            const TileText::Wrapped text = TileText::wrap(reached_.text(), reached_.font(), width(), 2, 0.8);
            h = text.height();
            TileText::drawWrapped(p, QRectF(0, y, width(), h), text, theme.accent.color());
        } else {
            reached_.draw(p, QRectF(0, y, width(), h), theme.accent.color(), Qt::AlignLeft | Qt::AlignVCenter);
        }
        lineLeft = reached_.naturalWidth() + 8;
        y += h + 3;
    } else {
        // The unit sits on the digits' baseline.
        const Digits& d = fittedDigits();
        const double digitsH = days_->height();
        // The digits are centred vertically in their view, so half the spare height lies above
        // them. With y at 17, a view 36 high and a font 30 high with an ascent of 24, the baseline
        // is 17 + 3 + 24 = 44; a unit with an ascent of 10 then starts at 34.
        const double baseline = y + (digitsH - d.height) / 2 + d.ascent;
        unit_.setText(unitText());
        const double unitX = d.drawn + 6;
        unit_.draw(p, QRectF(unitX, baseline - unit_.ascent(), unit_.naturalWidth() + 1, unit_.height()),
                   theme.textSecondary.color(), Qt::AlignLeft | Qt::AlignTop);
        lineLeft = unitX + unit_.naturalWidth() + 6;
        y += digitsH + 3;
        if (!small) {
            const double h = std::ceil(hours_.height());
            hours_.setText(TimeTexts::countdownHoursMinutes(left));
            if (beside) {
                // Kept for the column drawn with the date below, so y does not move on here.
                besideHours = hours_.text();
            } else if (narrow) {
                const TileText::Wrapped text = TileText::wrap(hours_.text(), hours_.font(), width(), 2);
                TileText::drawWrapped(p, QRectF(0, y, width(), text.height()), text, theme.textSecondary.color());
                y += text.height() + 3;
            } else {
                hours_.draw(p, QRectF(0, y, width(), h), theme.textSecondary.color());
                y += h + 3;
            }
        }
    }
    if (!small && timeOf(env()).countdown) {
        const QFont f = date_.font();
        const double h = std::ceil(date_.height());
        // The date line changes only with the target: formatted once per target, not per tick.
        if (dateFor_ != timeOf(env()).countdown->target()) {
            dateFor_ = timeOf(env()).countdown->target();
            dateText_ = CountdownDate::format(dateFor_, timeZone());
        }
        // Once reached, the wide tile has no hours line: the date goes under the word, on one
        // line as wide as the tile, where there is room for it there.
        const bool under = beside && left.past && y + h <= height();
        TileText::Wrapped date;
        QRectF area;
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
        // For a reached wide tile with y at 41 and a date 12 high, a height of 60 has room for the
        // date below the text, while a height of 50 sends it to this column.
        if (beside && !under) {
            // The column right of the number: the hours and the date, each on up to two lines
            // where the column is narrow; the date keeps one line when both do not fit.
            const QRectF column(lineLeft, rowH + 3, std::max(0.0, width() - lineLeft), height() - rowH - 3);
            const TileText::Wrapped hours = TileText::wrap(besideHours, hours_.font(), column.width(), 2);
            date = TileText::wrap(dateText_, f, column.width(), 2, 0.8);
            // In a column 40 high, hours of 13 and a two-line date of 26 need 41 with the gap, so
            // the date is wrapped again to one line. At 13 high, the block takes 28 and starts 6
            // below the column's top.
            if (hours.height() + 2 + date.height() > column.height())
                date = TileText::wrap(dateText_, f, column.width(), 1, 0.7);
            const double gap = besideHours.isEmpty() ? 0 : 2;
            const double top = column.top() + (column.height() - (hours.height() + gap + date.height())) / 2;
            TileText::drawWrapped(p, QRectF(column.left(), top, column.width(), hours.height()), hours,
                                  theme.textSecondary.color(), Qt::AlignRight | Qt::AlignTop);
            area = QRectF(column.left(), top + hours.height() + gap, column.width(), date.height());
            alignment = Qt::AlignRight | Qt::AlignTop;
        } else if (narrow) {
            date = TileText::wrap(dateText_, f, width(), 2, 0.8);
            area = QRectF(0, y, width(), date.height());
        } else {
            // One line, made smaller (down to 70 %) before it is cut.
            date_.setText(dateText_);
            // Built by hand in the form wrap() returns, so that every case ends in the same
            // drawing call and the same record in paintedDate_.
            date = TileText::Wrapped{date_.fittedFont(width()), {date_.shownText(width())}, h};
            area = QRectF(0, y, width(), h);
            alignment = Qt::AlignLeft | Qt::AlignVCenter;
        }
        TileText::drawWrapped(p, area, date, theme.textSecondary.color(0.8), alignment);
        paintedDate_ = PaintedDate{date, area};
    }
}

void CountdownView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        setEditing(true);
}
