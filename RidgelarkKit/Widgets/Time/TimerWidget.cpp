/*
 * Shows a timer store's remaining time above play and reset buttons, with quick-start buttons
 * added on sizes other than small. Clicks act on the store alone; its two change signals bring the
 * view back to refresh(), which picks the symbol and colours from the store's present state.
 * textRect() shares out the height, and resizeEvent() hangs the button row below it, so both must
 * use the same spacing.
 */
#include "Widgets/Time/TimerWidget.h"

#include "Services/Time/TimerStore.h"
#include "Theme/Theme.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Time/TimeContext.h"
#include "Widgets/Time/TimeTexts.h"
#include "Widgets/Time/TimeTileParts.h"

#include <QDateTime>
#include <QPainter>
#include <algorithm>

WidgetMetadata TimerWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("timer");
    m.displayName = QStringLiteral("Timer");
    m.symbol = sym("timer");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide};
    m.defaultSize = WidgetSize::wide;
    // The remaining time falls with the clock and not only when the store changes, hence a cadence
    // of one second.
    m.refresh = RefreshCadence::every(1);
    return m;
}

WidgetDefinition TimerWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<TimerView>();
    return d;
}

namespace {

bool isWide(WidgetSize size)
{
    return size != WidgetSize::small;
}

QFont timeFont(WidgetSize size)
{
    return Fonts::rounded(isWide(size) ? 24 : 19, QFont::DemiBold);
}

} // namespace

TimerView::TimerView(const TileContext& environment, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(environment, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    const Theme& theme = this->theme();
    playPause_ = new TileSymbolButton(sym("play.fill"), 14, theme.accent.color(), 20, this);
    reset_ = new TileSymbolButton(sym("arrow.counterclockwise"), 14, theme.accent.color(), 20, this);
    connect(playPause_, &QAbstractButton::clicked, this, &TimerView::playOrPause);
    connect(reset_, &QAbstractButton::clicked, this, &TimerView::resetTimer);
    // On the small size presets_ stays empty, and resizeEvent() then leaves the quick starts out
    // of the row's width.
    if (isWide(tileSize())) {
        for (int minutes : TimerWidget::kPresets) {
            auto* b = new TileTextButton(QStringLiteral("%1m").arg(minutes), Fonts::system(11, QFont::Medium),
                                         theme.textSecondary.color(), this);
            // minutes is captured by value, so each button keeps its own number after the loop has
            // moved on.
            connect(b, &QAbstractButton::clicked, this, [this, minutes] {
                if (timeOf(env()).timer)
                    timeOf(env()).timer->start(minutes);
            });
            presets_.push_back(b);
        }
    }
    setTicking(true);
    if (timeOf(env()).timer) {
        connect(timeOf(env()).timer, &TimerStore::endDateChanged, this, &TimerView::refresh);
        connect(timeOf(env()).timer, &TimerStore::pausedRemainingChanged, this, &TimerView::refresh);
    }
    refresh();
}

// Without a store the text is that of zero, "00:00".
QString TimerView::timeText() const
{
    if (!timeOf(env()).timer)
        return TimeTexts::timerText(0);
    return TimeTexts::timerText(timeOf(env()).timer->remaining(now()));
}

// One button serves three states: a running timer pauses, one with paused time left resumes, and
// otherwise a new one of 25 minutes starts. Running is tested first, so the paused time matters
// only when the timer is not running.
void TimerView::playOrPause()
{
    TimerStore* store = timeOf(env()).timer;
    if (!store)
        return;
    if (store->isRunning())
        store->pause();
    else if (store->pausedRemaining() > 0)
        store->resume();
    else
        store->start(25);
}

// The paused time has to be zeroed as well as the end date; if some were left, the next press of
// play would resume it instead of starting 25 minutes.
void TimerView::resetTimer()
{
    TimerStore* store = timeOf(env()).timer;
    if (!store)
        return;
    store->setEndDate(std::nullopt);
    store->setPausedRemaining(0);
    store->invalidateFireTimer();
}

void TimerView::refresh()
{
    const Theme& theme = this->theme();
    const bool running = timeOf(env()).timer && timeOf(env()).timer->isRunning();
    playPause_->setSymbol(running ? sym("pause.fill") : sym("play.fill"));
    playPause_->setColor(theme.accent.color());
    reset_->setColor(theme.accent.color());
    for (TileTextButton* b : presets_)
        b->setColor(theme.textSecondary.color());
    update();
}

// The column: the time, then the buttons. On the wide size the quick starts share the buttons'
// row (after a gap) so that the parts fit the tile's one row of height; where the row is still
// too wide its gaps narrow (down to half), and the time's line gives up height before the buttons.
QRectF TimerView::textRect() const
{
    const double spacing = isWide(tileSize()) ? 8 : 5;
    // The line gets its natural height or what the buttons and the spacing leave, whichever is
    // less. On a wide tile 40 high with buttons of 20 that is 40 - 20 - 8 = 12. On a very low tile
    // this goes below zero, so the returned height is held at 0.
    const double textH = std::min<double>(TimeTileParts::lineHeight(timeFont(tileSize())),
                                          std::max(0, height() - playPause_->height()) - spacing);
    const double total = textH + spacing + playPause_->height();
    return QRectF(0, std::max(0.0, (height() - total) / 2), width(), std::max(0.0, textH));
}

void TimerView::resizeEvent(QResizeEvent*)
{
    const bool wide = isWide(tileSize());
    const QRectF text = textRect();
    double rowGap = wide ? 12 : 10;
    double groupGap = 10;
    double presetGap = 8;
    // Widths of the buttons and gaps between them are summed apart, because only the gaps may
    // shrink.
    double content = playPause_->width() + reset_->width();
    double gaps = rowGap;
    if (!presets_.empty()) {
        gaps += groupGap + presetGap * static_cast<double>(presets_.size() - 1);
        for (auto* b : presets_)
            content += b->width();
    }
    // With three presets the gaps are 12 + 10 + 16 = 38. At a width of 200 and 170 of buttons the
    // factor is 30 / 38, about 0.79. At 190 of buttons it stops at 0.5, and the row overhangs both
    // edges equally by 4.5. gaps is at least one row gap, so the division is never by zero.
    const double factor = std::clamp((width() - content) / gaps, 0.5, 1.0);
    rowGap *= factor;
    groupGap *= factor;
    presetGap *= factor;
    double x = (width() - content - gaps * factor) / 2;
    // The 8 and 5 repeat the spacing of textRect(), which reserved exactly that much between the
    // time and the row.
    const double rowY = text.bottom() + (wide ? 8 : 5);
    playPause_->move(qRound(x), qRound(rowY));
    x += playPause_->width() + rowGap;
    reset_->move(qRound(x), qRound(rowY));
    x += reset_->width() + groupGap;
    for (auto* b : presets_) {
        // Text buttons differ in height from the symbol buttons, so each is centred on their row:
        // one 14 high beside 20 sits 3 lower.
        b->move(qRound(x), qRound(rowY + (playPause_->height() - b->height()) / 2.0));
        x += b->width() + presetGap;
    }
}

// The text is read again at each paint, so a repaint alone is enough to bring the time up to date.
void TimerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    TileText::drawLine(p, textRect(), timeText(), timeFont(tileSize()), theme().textPrimary.color(),
                            Qt::AlignCenter, 0.7);
}
