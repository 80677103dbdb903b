/*
 * Shows a pomodoro cycle with its buttons and lets its two lengths be edited. The view holds no
 * timing of its own: button clicks go straight to the cycle, whose changed() signal calls
 * refresh(), which updates the buttons and asks for a repaint that reads the cycle again.
 * dialRect() anchors the layout for both painting and button placement, so the two stay aligned.
 * The settings view works on its own copy of the instance and passes the edited copy to the commit
 * callback.
 */
#include "Widgets/Time/PomodoroWidget.h"

#include "Platform/Time/WallClock.h"
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Kit/TileText.h"
#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"
#include "Theme/Symbols.h"
#include "Widgets/Time/PomodoroCycles.h"
#include "Widgets/Time/TimeContext.h"
#include "Widgets/Time/TimeTileParts.h"

#include <QComboBox>
#include <QPainter>

using Mode = PomodoroCycle::Mode;

WidgetMetadata PomodoroWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("pomodoro");
    m.displayName = QStringLiteral("Pomodoro");
    m.symbol = sym("timer");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    // Repaints are driven by the cycle's changed() signal, so no periodic refresh is requested.
    m.refresh = RefreshCadence::never();
    m.hasSettings = true;
    return m;
}

WidgetDefinition PomodoroWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<PomodoroView>();
    d.makeSettingsView = makeSettingsViewOf<PomodoroSettingsView>();
    return d;
}

QColor PomodoroWidget::phaseColor(Mode mode, const Theme& theme)
{
    switch (mode) {
    case Mode::work: return theme.accent.color();
    case Mode::shortBreak: return TimeTileParts::green();
    case Mode::longBreak: return TimeTileParts::teal();
    }
    return theme.accent.color();
}

QString PomodoroWidget::phaseSymbol(Mode mode)
{
    switch (mode) {
    case Mode::work: return sym("brain.head.profile");
    case Mode::shortBreak: return sym("cup.and.saucer.fill");
    case Mode::longBreak: return sym("sparkles");
    }
    return sym("brain.head.profile");
}

namespace {

const QColor kButtonCircle(255, 255, 255, 20); // white at 8 %

} // namespace

PomodoroView::PomodoroView(const TileContext& environment, WidgetSize size, std::optional<WidgetInstance> instance,
                           QWidget* parent)
    : TileView(environment, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The tile's own copy of the instance: the parameter was handed on to the base. A placed tile
    // shows its instance's kept cycle, which runs on when the panel lets go of the tile.
    PomodoroCycles* kept = timeOf(env()).pomodoros;
    // Without a store or an instance the tile gets a private cycle, which lasts only as long as
    // the view holds it. That path dereferences the environment's clock, so a clock must be
    // present; the sound player may be null.
    if (kept && this->instance())
        cycle_ = kept->cycle(*this->instance());
    else
        cycle_ = std::make_shared<PomodoroCycle>(*env().clock, env().soundPlayer, this->instance());
    connect(cycle_.get(), &PomodoroCycle::changed, this, &PomodoroView::refresh);
    const Theme& theme = this->theme();
    const bool large = tileSize() == WidgetSize::large;
    // Only the large tile has a reset button, so code shared by both sizes must test reset_ before
    // using it.
    if (large) {
        playPause_ = new TileSymbolButton(sym("play.fill"), 13, theme.textPrimary.color(), 22, this);
        skip_ = new TileSymbolButton(sym("forward.fill"), 13, theme.textSecondary.color(), 22, this);
        reset_ = new TileSymbolButton(sym("arrow.counterclockwise"), 13, theme.textSecondary.color(), 22, this);
        reset_->setCircle(kButtonCircle);
        connect(reset_, &QAbstractButton::clicked, cycle_.get(), &PomodoroCycle::resetTimer);
    } else {
        playPause_ = new TileSymbolButton(sym("play.fill"), 10, Qt::white, 20, this);
        skip_ = new TileSymbolButton(sym("forward.fill"), 10, theme.textSecondary.color(), 20, this);
    }
    skip_->setCircle(kButtonCircle);
    connect(playPause_, &QAbstractButton::clicked, cycle_.get(), &PomodoroCycle::togglePlay);
    connect(skip_, &QAbstractButton::clicked, cycle_.get(), &PomodoroCycle::skipSession);
    // A kept cycle may already be running, and the play button was made with the play symbol. This
    // call corrects it, and it has to follow the creation of the buttons because refresh() uses
    // them without a test.
    refresh();
}

void PomodoroView::refresh()
{
    const Theme& theme = this->theme();
    const bool large = tileSize() == WidgetSize::large;
    // The symbol shows what a click will do: pause while running, play while stopped.
    playPause_->setSymbol(cycle_->isRunning() ? sym("pause.fill") : sym("play.fill"));
    playPause_->setCircle(theme.accent.color());
    playPause_->setColor(large ? theme.textPrimary.color() : QColor(Qt::white));
    skip_->setColor(theme.textSecondary.color());
    if (reset_)
        reset_->setColor(theme.textSecondary.color());
    update();
}

QRectF PomodoroView::dialRect() const
{
    if (tileSize() == WidgetSize::large) {
        // From top to bottom these are the phase row, a gap, the dial, a gap and the buttons, 124
        // in all. In a tile 160 high the block starts at 4 + (160 - 8 - 124) / 2 = 18, so the dial
        // runs from 40 to 112 and the buttons start at 120. Below a height of 132 the block stays
        // 4 from the top.
        const double total = 14 + 8 + 72 + 8 + 22;
        const double top = 4 + std::max(0.0, (height() - 8 - total) / 2);
        return QRectF((width() - 72) / 2.0, top + 14 + 8, 72, 72);
    }
    return QRectF(0, (height() - 36) / 2.0, 36, 36);
}

void PomodoroView::resizeEvent(QResizeEvent*)
{
    if (tileSize() == WidgetSize::large) {
        const QRectF dial = dialRect();
        // Three buttons of 22 and two gaps of 12 make a row of 90, centred under the dial. The 22
        // here and the 20 of the wide tile repeat the values given to the buttons in the
        // constructor and must change with them.
        const double rowW = 3 * 22 + 2 * 12;
        double x = (width() - rowW) / 2;
        const int y = qRound(dial.bottom() + 8);
        for (TileSymbolButton* b : {playPause_, skip_, reset_}) {
            b->move(qRound(x), y);
            x += 22 + 12;
        }
        return;
    }
    const int y = qRound((height() - 20) / 2.0);
    skip_->move(width() - 20, y);
    // Placed from the right edge: in a tile 200 wide, skip starts at 180 and play at 152.
    // paintWide() reads this position to limit its text.
    playPause_->move(width() - 20 - 8 - 20, y);
}

void PomodoroView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& theme = this->theme();
    if (tileSize() == WidgetSize::large)
        paintLarge(p, theme);
    else
        paintWide(p, theme);
}

void PomodoroView::paintLarge(QPainter& p, const Theme& theme)
{
    const QRectF dial = dialRect();
    const Mode mode = cycle_->mode();
    // Phase row: symbol and name, centred above the dial.
    const QFont nameFont = Fonts::rounded(11, QFont::Bold);
    const QString name = PomodoroCycle::toString(mode);
    const double nameW = QFontMetricsF(nameFont).horizontalAdvance(name);
    // Symbol, gap and measured name are centred as one unit, so the row shifts with the length of
    // the phase name; the name starts 14 + 6 = 20 after the symbol's left edge.
    const double rowW = 14 + 6 + nameW;
    const double rowY = dial.top() - 8 - 14;
    const double x = (width() - rowW) / 2;
    Symbols::paint(p, QRectF(x, rowY, 14, 14), PomodoroWidget::phaseSymbol(mode), theme.accent.color(), 12);
    TileText::drawLine(p, QRectF(x + 20, rowY, nameW + 2, 14), name, nameFont, theme.textSecondary.color(),
                            Qt::AlignLeft | Qt::AlignVCenter);

    // The fraction is the time left, so the ring starts full and empties as the phase runs.
    RingGauge::paintRing(p, dial, RingGauge::clampedFraction(cycle_->ringFraction()), 6,
                         PomodoroWidget::phaseColor(mode, theme), theme.textSecondary.color(0.12));
    const QFont timeFont = Fonts::monospaced(20, QFont::Bold);
    const double timeH = TimeTileParts::lineHeight(timeFont);
    const double stackH = timeH + 2 + 5;
    // The time and the dots below it are centred in the dial together, which puts the time
    // slightly above the middle.
    const double top = dial.center().y() - stackH / 2;
    TileText::drawLine(p, QRectF(dial.left() + 6, top, dial.width() - 12, timeH), cycle_->formatTime(), timeFont,
                            theme.textPrimary.color(), Qt::AlignCenter, 0.7);
    // Four dots of 5 with gaps of 4 take 32, and the step of 9 below is one dot plus one gap.
    // litDots() returns to 0 once the fourth focus phase is done, so the dots are all dim during
    // the long break.
    const double dotsW = 4 * 5 + 3 * 4;
    double dx = dial.center().x() - dotsW / 2;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i < cycle_->litDots() ? theme.accent.color() : theme.textSecondary.color(0.2));
        p.drawEllipse(QRectF(dx, top + timeH + 2, 5, 5));
        dx += 9;
    }
}

void PomodoroView::paintWide(QPainter& p, const Theme& theme)
{
    const QRectF dial = dialRect();
    const Mode mode = cycle_->mode();
    const QColor tint = PomodoroWidget::phaseColor(mode, theme);
    RingGauge::paintRing(p, dial, RingGauge::clampedFraction(cycle_->ringFraction()), 4, tint,
                         theme.textSecondary.color(0.12));
    Symbols::paint(p, dial, PomodoroWidget::phaseSymbol(mode), tint, 12);
    const QFont timeFont = Fonts::monospaced(16, QFont::Bold);
    const QFont nameFont = Fonts::system(9, QFont::DemiBold);
    const double timeH = TimeTileParts::lineHeight(timeFont);
    const double nameH = TimeTileParts::lineHeight(nameFont);
    const double x = dial.right() + 10;
    // The text runs from 10 right of the dial to 10 left of the play button: at a width of 200
    // that is 152 - 10 - 46 = 96. The minimum of 1 keeps the width positive when the tile is too
    // narrow for any text.
    const double w = std::max(1.0, playPause_->x() - 10 - x);
    const double top = (height() - (timeH + 2 + nameH)) / 2;
    TileText::drawLine(p, QRectF(x, top, w, timeH), cycle_->formatTime(), timeFont, theme.textPrimary.color(),
                            Qt::AlignLeft | Qt::AlignVCenter, 0.7);
    TileText::drawLine(p, QRectF(x, top + timeH + 2, w, nameH), PomodoroCycle::toString(mode), nameFont,
                            theme.textSecondary.color(), Qt::AlignLeft | Qt::AlignVCenter, 0.7);
}

// ---------------------------------------------------------------------------------------------
// Settings side

PomodoroSettingsView::PomodoroSettingsView(const TileContext& env, WidgetInstance instance,
                                           WidgetDefinition::Commit commit, QWidget* parent)
    : TileSettingsView(env, instance, commit, QStringLiteral("Pomodoro Settings"), parent),
      written_(std::move(instance)), commit_(std::move(commit))
{
    // The fallbacks 25 and 5 repeat those in PomodoroCycle::duration(); if they differed, the
    // picker would show a length the cycle does not use.
    focus_ = addMinutesPicker(QStringLiteral("Focus:"), PomodoroCycle::kFocusKey, 25,
                              {{QStringLiteral("15m"), 15}, {QStringLiteral("25m"), 25}, {QStringLiteral("50m"), 50}});
    break_ = addMinutesPicker(QStringLiteral("Break:"), PomodoroCycle::kBreakKey, 5,
                              {{QStringLiteral("5m"), 5}, {QStringLiteral("10m"), 10}, {QStringLiteral("15m"), 15}});
}

QComboBox* PomodoroSettingsView::addMinutesPicker(const QString& label, const char* key, qint64 fallback,
                                                  const std::vector<std::pair<QString, int>>& choices)
{
    std::vector<Choice> offered;
    for (const auto& [text, minutes] : choices)
        offered.push_back({text, QString::number(minutes)});
    QComboBox* picker = addPicker(label, QString::fromLatin1(key), offered, QString::number(fallback));
    picker->setFixedWidth(60);
    // The picker shows the option read as a whole number ("+15" is 15, "49.5" reads as the
    // fallback), and a pick writes the instance once.
    QObject::disconnect(picker, &QComboBox::activated, nullptr, nullptr);
    const qint64 current = PomodoroCycle::pickerMinutes(written_, QString::fromLatin1(key), fallback);
    // A stored number that is not offered, such as 30 for the focus, is not found; the index is
    // then -1 and the picker shows no selection rather than a wrong one.
    picker->setCurrentIndex(picker->findData(QString::number(current)));
    // `activated` follows a choice by the user and not setCurrentIndex(), so filling the picker
    // commits nothing. The key is captured as a bare pointer and must outlive the picker, as the
    // class constants do.
    connect(picker, &QComboBox::activated, this, [this, picker, key](int index) {
        // Both pickers build on the same written_. After a pick of 50 for the focus and then 10
        // for the break, the second commit carries both values; starting from the original
        // instance would lose the first.
        written_ = PomodoroCycle::withOption(written_, QString::fromLatin1(key), picker->itemData(index).toLongLong());
        if (commit_)
            commit_(written_);
    });
    return picker;
}
