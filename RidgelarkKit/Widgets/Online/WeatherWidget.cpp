/*
 * Draws the weather tile and runs its city search popover. Both read the shared WeatherStore: its
 * signals rebuild the hit list or repaint the tile, and a picked hit goes back to it. A paint
 * first lays out texts and marks into a cached pixmap, which also records the icon's centre and
 * size, then draws the icon, the pixmap and the status mark in that order. The swell and spinner
 * are advanced by a one-shot timer or, when none is needed, by the shared tick; both measure time
 * from the moment the tile appeared.
 */
#include "Widgets/Online/WeatherWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Services/Core/AppSettings.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Widgets/Kit/NamedColors.h"
#include "Theme/Symbols.h"
#include "Widgets/Online/OnlineContext.h"
#include "Platform/Time/MonotonicClock.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <cmath>

namespace {
// Seconds on the steady clock (0 without one: the animation then rests at its first phase).
double steadySeconds(const TileContext& env)
{
    return env.steadyClock ? env.steadyClock->seconds() : 0.0;
}
} // namespace

namespace {

// Length of one half of the swell: 1.8 s up and 1.8 s down, so a whole breath takes 3.6 s.
constexpr double kBreathSeconds = 1.8;

// The weather symbols are single-colour glyphs here; each gets the colour its picture is mostly drawn in.
QColor symbolColor(const QString& name)
{
    if (name == QLatin1String("sun.max.fill") || name == QLatin1String("moon.stars.fill") || name == QLatin1String("cloud.bolt.fill"))
        return NamedColors::yellow();
    if (name == QLatin1String("cloud.rain.fill") || name == QLatin1String("cloud.heavyrain.fill") || name == QLatin1String("cloud.drizzle.fill")
        || name == QLatin1String("cloud.bolt.rain.fill"))
        return NamedColors::cyan();
    // Names not listed above end up here, so a new glyph is drawn in slightly transparent white
    // until it is added to a list.
    return NamedColors::white(0.92);
}

// Half a cosine wave: 0 gives 0, 0.25 gives about 0.15, 0.5 gives 0.5 and 1 gives 1. The slope is
// flat at both ends, so the swell turns round without a jerk.
double easeInOut(double t)
{
    return 0.5 - 0.5 * std::cos(M_PI * t);
}

// A missing value gives a dash. With settings, they choose the unit and format; without them the
// value is rounded unconverted, and "--°" stands for a number that cannot be rounded.
QString temperatureText(const TileContext& env, std::optional<double> value)
{
    if (!value)
        return QStringLiteral("\u2014");
    if (env.appSettings)
        return env.appSettings->temperature(*value);
    const auto rounded = CheckedConversion::roundedInt64(*value);
    return rounded ? QString::number(*rounded) + QStringLiteral("\u00B0") : QStringLiteral("--\u00B0");
}

// A row of a symbol and a text, as a label with title and icon; returns its width.
double labelWidth(const TextLine& text, double symbolSize)
{
    // The gap of 3 must match the one in paintLabel, because rows are centred and their parts
    // placed from this width.
    return symbolSize + 3 + text.naturalWidth();
}
// Draws symbol and text centred on centreY, with x as the left edge. It takes up labelWidth, so a
// caller can place the next label from that.
void paintLabel(QPainter& p, double x, double centreY, const QString& symbol, const TextLine& text, double symbolSize,
                const QColor& color)
{
    Symbols::paint(p, QRectF(x, centreY - symbolSize / 2 - 1, symbolSize, symbolSize + 2), symbol, color, symbolSize);
    // The box is one unit wider than the text, which leaves room for rounding of a fractional
    // width.
    text.draw(p, QRectF(x + symbolSize + 3, centreY - 10, text.naturalWidth() + 1, 20), color,
              Qt::AlignLeft | Qt::AlignVCenter);
}

} // namespace

WidgetMetadata WeatherWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("weather");
    m.displayName = QStringLiteral("Weather");
    m.symbol = sym("cloud.sun.fill");
    // The huge and banner sizes are not offered here, though the layout code below gives them the
    // large and the wide arrangement.
    m.allowedSizes = {WidgetSize::small, WidgetSize::tall, WidgetSize::wide, WidgetSize::large, WidgetSize::wideTall};
    m.defaultSize = WidgetSize::wide;
    // No refresh cadence is needed: the view asks the store to refresh when it appears and
    // repaints on the store's signals.
    m.refresh = RefreshCadence::never();
    m.permissions = {WidgetPermission::weather};
    m.hasSettings = false;
    return m;
}

WidgetDefinition WeatherWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<WeatherWidgetView>();
    return d;
}

// Tint of the glow and of the condition pill; the glyph itself is coloured by symbolColor. The
// code groups do not overlap, so the order of the tests does not matter: 61 is blue, 75 white, 95
// purple. A code in no group, such as 4, takes the theme's accent, as do missing conditions.
QColor weatherIconTint(const std::optional<WeatherStore::Conditions>& conditions, const Theme& theme)
{
    if (!conditions)
        return theme.accent.color();
    const int c = conditions->code;
    if (c == 2 || c == 3 || c == 45 || c == 48)
        return NamedColors::cyan();
    if (c == 0 || c == 1)
        return NamedColors::yellow();
    if ((c >= 51 && c <= 67) || (c >= 80 && c <= 82))
        return NamedColors::blue();
    if ((c >= 71 && c <= 77) || (c >= 85 && c <= 86))
        return NamedColors::white();
    if (c >= 95 && c <= 99)
        return NamedColors::purple();
    return theme.accent.color();
}

// Rounds to whole numbers, so 12.4 reads "12 km/h"; a speed that cannot be rounded keeps the unit
// after a dash.
QString weatherWindText(double speed)
{
    const auto rounded = CheckedConversion::roundedInt64(speed);
    return (rounded ? QString::number(*rounded) : QStringLiteral("\u2014")) + QStringLiteral(" km/h");
}

// MARK: - City search

WeatherSearchView::WeatherSearchView(const TileContext& env, QWidget* parent) : QWidget(parent), env_(env)
{
    const Theme& theme = currentTheme(env_.themeStore);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QStringLiteral("Search city\u2026"));
    field_->setFont(Fonts::system(12));
    column->addWidget(field_);
    // The hit buttons get a layout of their own, so rebuild() can empty it without touching the
    // field or the status line.
    hits_ = new QVBoxLayout;
    hits_->setSpacing(2);
    hits_->setContentsMargins(0, 0, 0, 0);
    column->addLayout(hits_);
    status_ = new QLabel(this);
    status_->setTextFormat(Qt::PlainText);
    status_->setFont(Fonts::system(10));
    QPalette pal = status_->palette();
    pal.setColor(QPalette::WindowText, theme.textSecondary.color());
    status_->setPalette(pal);
    column->addWidget(status_);
    // With the width fixed, a changing number of hits alters the height alone when rebuild()
    // adjusts the size.
    setFixedWidth(220);

    WeatherStore* store = onlineOf(env_).weather;
    // Every edit goes to the store, short texts included. The rebuild right after it brings the
    // status line in step with the new text without waiting for a store signal.
    connect(field_, &QLineEdit::textChanged, this, [this, store](const QString& text) {
        if (store)
            store->search(text);
        rebuild();
    });
    // Return repeats the search for the present text; what it finds arrives through the signals
    // connected below.
    connect(field_, &QLineEdit::returnPressed, this, [this, store] {
        if (store)
            store->search(field_->text());
    });
    // Both signals are needed: a search that ends with an unchanged empty list still has to turn
    // "Searching…" into "No places found".
    if (store) {
        connect(store, &WeatherStore::resultsChanged, this, &WeatherSearchView::rebuild);
        connect(store, &WeatherStore::searchingChanged, this, &WeatherSearchView::rebuild);
    }
    // Fills the view at once from whatever the store already holds; with no results and an empty
    // field it shows "Type a city".
    rebuild();
}

QString WeatherSearchView::statusText() const
{
    // isHidden() tells whether the label itself was hidden, so the text is also reported while the
    // view has not been shown yet. It is empty once rebuild() has hidden the label because there
    // are hits.
    return status_->isVisible() || !status_->isHidden() ? status_->text() : QString();
}

// Lists the buttons in the order of the results. Buttons dropped by a rebuild have left the layout
// already, so they are missing here even while their deletion is pending.
QList<QWidget*> WeatherSearchView::hitButtons() const
{
    QList<QWidget*> out;
    for (int i = 0; i < hits_->count(); ++i)
        if (QWidget* w = hits_->itemAt(i)->widget())
            out << w;
    return out;
}

// Replaces all hit buttons and then chooses between hits and status line, so it can be called at
// any time and as often as needed.
void WeatherSearchView::rebuild()
{
    while (QLayoutItem* item = hits_->takeAt(0)) {
        // Deletion is deferred because a rebuild may be running inside the click of one of these
        // buttons, if choosing a place changes the results. The layout item is ours after takeAt()
        // and can go at once.
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    const Theme& theme = currentTheme(env_.themeStore);
    const QList<WeatherStore::SearchResult> results = onlineOf(env_).weather ? onlineOf(env_).weather->results() : QList<WeatherStore::SearchResult>();
    for (const WeatherStore::SearchResult& hit : results) {
        auto* button = new QPushButton(this);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(Fonts::system(11));
        // A button's text is plain; only "&" needs doubling so it is not read as a shortcut mark.
        button->setText(QString(hit.label()).replace(QLatin1Char('&'), QStringLiteral("&&")));
        button->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; padding: 3px 2px; color: %1; }"
                                             "QPushButton:hover { background: rgba(255,255,255,0.10); border-radius: 4px; }")
                                  .arg(theme.textPrimary.color().name(QColor::HexArgb)));
        WeatherStore* store = onlineOf(env_).weather;
        // The hit is captured by value, since the list it comes from is gone when the click
        // arrives.
        connect(button, &QPushButton::clicked, this, [this, store, hit] {
            if (store)
                store->choose(hit);
            // Comes after the store has taken the choice, because the popover closes on this
            // signal.
            emit chosen();
        });
        hits_->addWidget(button);
    }
    if (!results.isEmpty()) {
        status_->hide();
        status_->clear();
    } else {
        // Surrounding spaces do not count: "a " is still one character and asks for a city, while
        // "ab" is long enough to report a search or its failure.
        const bool longEnough = field_->text().trimmed().size() > 1;
        const bool searching = onlineOf(env_).weather && onlineOf(env_).weather->searching();
        if (!longEnough)
            status_->setText(QStringLiteral("Type a city"));
        else if (searching)
            status_->setText(QStringLiteral("Searching\u2026"));
        else
            status_->setText(QStringLiteral("No places found"));
        status_->show();
    }
    // The view takes its new height first, then the window around it follows; a view that is its
    // own window is done after the first step.
    adjustSize();
    if (window() != this && window())
        window()->adjustSize();
}

WeatherSearchPopover::WeatherSearchPopover(const TileContext& env, QWidget* parent)
    : ArrowPopover(currentTheme(env.themeStore), env.keyboard, parent)
{
    setWindowTitle(QStringLiteral("Search city"));
    auto* layout = new QVBoxLayout(this);
    // The top margin keeps the content below the popover's arrow.
    layout->setContentsMargins(0, static_cast<int>(arrowHeight), 0, 0);
    view_ = new WeatherSearchView(env, this);
    layout->addWidget(view_);
    connect(view_, &WeatherSearchView::chosen, this, &QWidget::close);
}

void WeatherSearchPopover::focusFirstField()
{
    view_->field()->setFocus(Qt::PopupFocusReason);
}

// MARK: - Tile

WeatherWidgetView::WeatherWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                     QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // update() is overloaded, so the form without arguments has to be picked by name for
    // connect().
    auto repaint = qOverload<>(&QWidget::update);
    // A repaint is enough for a change of unit: layerKey() contains the formatted temperatures, so
    // the cached texts are redrawn when they differ.
    if (env.appSettings)
        connect(env.appSettings, &AppSettings::celsiusChanged, this, repaint);
    // Conditions and loading decide whether the timer has to run, so their handlers call
    // updateAnimation() before the repaint. Place and error change only what is drawn.
    if (WeatherStore* store = onlineOf(env).weather) {
        connect(store, &WeatherStore::conditionsChanged, this, [this] {
            updateAnimation();
            update();
        });
        connect(store, &WeatherStore::placeChanged, this, repaint);
        connect(store, &WeatherStore::errorMessageChanged, this, repaint);
        connect(store, &WeatherStore::loadingChanged, this, [this] {
            updateAnimation();
            update();
        });
    }
    if (env.appearance)
        connect(env.appearance, &AppearanceSettings::reduceMotionChanged, this, [this] {
            updateAnimation();
            update();
        });
    // The tick moves the swell in coarse steps while no timer exists; see tick().
    setTicking(true);
}

WeatherWidgetView::~WeatherWidgetView()
{
    breathing_ = false;
    if (animation_)
        animation_->stop();
    // The popover is created without a parent, so Qt does not delete it along with the tile.
    if (popover_)
        popover_->discard();
}

bool WeatherWidgetView::isSearchShown() const
{
    return popover_ && popover_->isVisible();
}

// Does nothing in a preview or without a store. The popover is made on demand and dropped when it
// closes, so each opening starts with an empty field.
void WeatherWidgetView::showSearch()
{
    if (isPreview() || !onlineOf(env()).weather)
        return;
    if (!popover_) {
        popover_ = new WeatherSearchPopover(env());
        // The handler runs inside the popover's own signal, hence deleteLater() instead of delete.
        // Clearing the pointer makes the next showSearch() build a new one.
        connect(popover_, &ArrowPopover::closed, this, [this] {
            if (popover_)
                popover_->deleteLater();
            popover_ = nullptr;
        });
    }
    popover_->present(this, env().screens);
}

void WeatherWidgetView::appeared()
{
    if (onlineOf(env()).weather)
        onlineOf(env()).weather->refresh();
    // The breathing starts afresh each time the tile comes on screen.
    breathing_ = true;
    // Taken from the same clock as in advanceAnimation(), so the phase starts at 0. It has to be
    // set, along with breathing_, before updateAnimation() starts any frames.
    startedSeconds_ = steadySeconds(env());
    updateAnimation();
}

void WeatherWidgetView::disappeared()
{
    // Cleared before updateAnimation(), which then stops and removes the timer, so a tile off
    // screen draws no frames.
    breathing_ = false;
    if (popover_)
        popover_->close();
    updateAnimation();
}

// Brings the timer in line with the present state; call it after any change to what it reads.
// Loading keeps the timer running even with reduced motion, because the spinner must turn, while
// the swell needs both motion and a glow. A preview or a tile off screen gets no timer.
void WeatherWidgetView::updateAnimation()
{
    const bool loading = onlineOf(env()).weather && onlineOf(env()).weather->loading();
    const bool glow = onlineOf(env()).weather && onlineOf(env()).weather->conditions().has_value();
    const bool swell = breathing_ && !AppearanceSettings::reducesMotion(env().appearance);
    // Without a glow the swell moves the symbol by about a pixel, in one step up and one down:
    // the panel's shared tick (see tick()) shows it, and no frames of its own are needed.
    const bool run = !isPreview() && breathing_ && ((swell && glow) || loading);
    if (run && !animation_) {
        // A calm swell and spinner need no more than ~12 frames a second; each frame sets the
        // time of the next.
        animation_ = new QTimer(this);
        // One shot at a time, since advanceAnimation() works out a new delay after each frame.
        animation_->setSingleShot(true);
        connect(animation_, &QTimer::timeout, this, &WeatherWidgetView::advanceAnimation);
        animation_->start(80);
    } else if (run) {
        animation_->start(80); // what the frames show may have changed (a glow, the spinner)
    } else if (animation_) {
        // A null animation_ is also the sign for tick() and advanceAnimation() that no timer
        // drives the frames, so it must be cleared here.
        animation_->stop();
        animation_->deleteLater();
        animation_ = nullptr;
    }
}

// The search button's place in the top right corner, used for drawing and for clicks on the large
// layouts.
QRectF WeatherWidgetView::locationButtonRect() const
{
    return QRectF(width() - 16, 0, 16, 18);
}

// On the large layouts the mark sits left of the location button with a gap of 6: on a tile 300
// wide it spans 266 to 278 and the button starts at 284. Elsewhere it takes the corner.
QRectF WeatherWidgetView::warningRect() const
{
    if (tileSize() == WidgetSize::large || tileSize() == WidgetSize::wideTall || tileSize() == WidgetSize::huge)
        return QRectF(width() - 16 - 6 - 12, 1, 12, 16);
    return QRectF(width() - 13, 0, 13, 13);
}

void WeatherWidgetView::mouseReleaseEvent(QMouseEvent* event)
{
    // Letting go outside the tile cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const WidgetSize size = tileSize();
    const bool large = size == WidgetSize::large || size == WidgetSize::wideTall || size == WidgetSize::huge;
    // On the smaller layouts the whole tile opens the search. On the large ones just the button
    // does, with 4 extra units on each side, making a target of 24 by 26.
    if (!large || locationButtonRect().adjusted(-4, -4, 4, 4).contains(event->position()))
        showSearch();
    event->accept();
}

bool WeatherWidgetView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        WeatherStore* store = onlineOf(env()).weather;
        // Matches when the mark is painted: wide and banner tiles have none, and while loading the
        // spinner is shown in its stead.
        const bool marked = store && store->errorMessage() && !store->loading() && tileSize() != WidgetSize::wide
            && tileSize() != WidgetSize::banner;
        // The message is converted from plain text, so characters such as "<" appear as written
        // and are not read as markup.
        if (marked && warningRect().adjusted(-3, -3, 3, 3).contains(help->pos()))
            QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(*store->errorMessage()), this);
        else
            QToolTip::hideText();
        // The request counts as handled either way, so a stale tip is hidden once the pointer
        // rests off the mark.
        return true;
    }
    return QWidget::event(event);
}

namespace {
// The swell's phase, 0…2 (up, then down), `ms` after it started.
double breathPhase(qint64 ms)
{
    // For example 2700 ms gives 2.7 / 1.8 = 1.5, halfway down; 4500 ms wraps to 0.9 s and gives
    // 0.5, halfway up in the second breath.
    return std::fmod(double(ms) / 1000.0, 2 * kBreathSeconds) / kBreathSeconds;
}
} // namespace

qint64 WeatherWidgetView::frameKey(double phase) const
{
    // A frame differs from another when the symbol's font size changed (symbols are drawn at
    // whole pixel sizes), the glow's radius moved by a quarter of a device pixel or its opacity by
    // a step, or the spinner turned.
    const IconFrame frame = iconFrame(theme(), phase);
    const double ratio = devicePixelRatioF();
    // The symbol size sits above the glow's radius, which sits above its alpha (0 to 255, under
    // the factor of 1000). The last decimal digit is the spinner: 0 for none, otherwise the
    // leading spoke plus 1. Size 26, radius 22 at ratio 2, alpha 30 and spoke 3 give 26176030 and
    // then 261760304.
    qint64 key = qint64(CheckedConversion::clampedInt(frame.symbolSize, 1, 100000, 1)) * 1000000;
    if (frame.glow)
        key += qint64(std::lround(frame.glowOuter * ratio * 4)) * 1000 + frame.glowColor.alpha();
    return key * 10 + spinnerLead(phase) + 1;
}

// Steps in only when no timer is running, so the two never drive the same frames.
void WeatherWidgetView::tick(const QDateTime&)
{
    if (!animation_ && breathing_ && !isPreview() && !AppearanceSettings::reducesMotion(env().appearance))
        advanceAnimation();
}

void WeatherWidgetView::advanceAnimation()
{
    // Milliseconds since the tile appeared; taking the phase from elapsed time keeps the pace even
    // when frames come late or are skipped.
    const auto now = static_cast<qint64>((steadySeconds(env()) - startedSeconds_) * 1000.0);
    phase_ = breathPhase(now);
    // The icon's size is 0 until the first paintContent(), so there is no square to repaint yet
    // and the whole tile is updated.
    if (iconSize_ <= 0) { // not laid out yet
        update();
    } else {
        // Only the symbol's square (and the spinner's) is painted again, and only when it would look different.
        const qint64 key = frameKey(phase_);
        // Dropping the last digit compares symbol and glow, and the digit alone compares the
        // spinner, so each repaints its own square.
        if (key / 10 != frameKey_ / 10)
            update(iconBounds());
        if (key % 10 != frameKey_ % 10) {
            const QPointF c = spinnerCentre();
            // The spokes end 5.2 from the centre and their round caps add 0.7, so a square of 7
            // each way covers them.
            update(QRectF(c.x() - 7, c.y() - 7, 14, 14).toAlignedRect());
        }
        // Must be stored before the search for the next delay, which compares later phases with
        // it.
        frameKey_ = key;
    }
    if (!animation_)
        return; // following the tick
    // The next frame is due when the picture next changes: the swell is slow, so most of the
    // 12 frames a second it could show would be the same as the one before.
    constexpr qint64 kStep = 40, kShortest = 80, kLongest = 1000;
    qint64 wait = kShortest;
    if (iconSize_ > 0) {
        // Looks ahead in 40 ms steps until the picture would differ: if the change first shows at
        // 200 ms, the delay grows from 80 over 120 and 160 to 200. It stops growing at one second.
        while (wait < kLongest && frameKey(breathPhase(now + wait)) == frameKey_)
            wait += kStep;
    }
    animation_->start(int(wait));
}

// Works out the icon's look from the phase and the present state without changing anything, which
// lets frameKey() ask about frames that are not due yet.
WeatherWidgetView::IconFrame WeatherWidgetView::iconFrame(const Theme& theme, double phase) const
{
    const auto conditions = onlineOf(env()).weather ? onlineOf(env()).weather->conditions() : std::nullopt;
    const bool reduce = AppearanceSettings::reducesMotion(env().appearance);
    const QPointF centre = iconCentre_;
    const double s = iconSize_;
    // How far the swell has come, 0…1; with reduced motion the glow sits at its raised opacity.
    double t = 0;
    // The phase is folded so that 1.5, on the way down, looks like 0.5 on the way up. A preview or
    // a tile off screen stays at rest with 0.
    if (!isPreview() && breathing_)
        t = reduce ? 1 : easeInOut(phase <= 1 ? phase : 2 - phase);
    IconFrame frame;
    if (conditions) {
        const double opacity = 0.07 + (0.18 - 0.07) * t;
        const double scale = reduce ? 0.92 : 0.92 + (1.18 - 0.92) * t;
        // A soft disc with a blurred rim. The tile clips its content, so the rim fades out before
        // the nearest edge instead of being cut there.
        const double nearest = std::min({centre.x(), centre.y(), width() - centre.x(), height() - centre.y()});
        frame.glow = true;
        // With an icon of 40 at rest the disc is 0.6 * 40 * 0.92 = 22.08, plus a rim of 8. If the
        // nearest edge is 24 away, the radius becomes 24 and the solid part (22.08 - 4) / 24,
        // about 0.75. The minimum of 1 keeps the division below valid, and the cap of 0.9 always
        // leaves some rim to fade.
        frame.glowOuter = std::max(1.0, std::min(0.6 * s * scale + 8, nearest));
        frame.glowSolid = std::clamp((0.6 * s * scale - 4) / frame.glowOuter, 0.0, 0.9);
        frame.glowColor = weatherIconTint(conditions, theme);
        // Scales the tint's own alpha, so a translucent accent colour stays fainter than an opaque
        // one.
        frame.glowColor.setAlphaF(float(frame.glowColor.alphaF() * opacity));
    }
    // Without conditions the glyph for code 3 by day stands in; paintContent() uses the same code
    // for its label.
    frame.glyph = conditions ? WeatherGlyph::symbol(conditions->code, conditions->isDay) : WeatherGlyph::symbol(3, true);
    frame.symbolSize = reduce ? s : s * (1 + 0.04 * t);
    return frame;
}

void WeatherWidgetView::paintIcon(QPainter& p, const Theme& theme)
{
    const IconFrame frame = iconFrame(theme, phase_);
    const QPointF centre = iconCentre_;
    if (frame.glow) {
        // The rim ends in the same colour with no opacity, so the glow fades without changing hue.
        QColor edge = frame.glowColor;
        edge.setAlphaF(0);
        QRadialGradient glow(centre, frame.glowOuter);
        glow.setColorAt(0, frame.glowColor);
        glow.setColorAt(frame.glowSolid, frame.glowColor);
        glow.setColorAt(1, edge);
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(centre, frame.glowOuter, frame.glowOuter);
    }
    const double size = frame.symbolSize;
    Symbols::paint(p, QRectF(centre.x() - size, centre.y() - size, 2 * size, 2 * size), frame.glyph,
                   symbolColor(frame.glyph), size);
}

// The factors 1.18 and 1.04 are the peaks of the swell in iconFrame() and must change with them,
// or a grown icon would leave uncleared edges. For size 40 with 24 to the nearest edge the glow
// reaches 24 and the symbol's square 41.6, so the result extends 42.6 each way.
QRect WeatherWidgetView::iconBounds() const
{
    // The largest the glow or the symbol's square gets, with a pixel for antialiasing.
    const double nearest = std::min({iconCentre_.x(), iconCentre_.y(), width() - iconCentre_.x(), height() - iconCentre_.y()});
    const double r = std::max(std::min(0.6 * iconSize_ * 1.18 + 8, std::max(1.0, nearest)), 1.04 * iconSize_) + 1;
    return QRectF(iconCentre_.x() - r, iconCentre_.y() - r, 2 * r, 2 * r).toAlignedRect();
}

QPointF WeatherWidgetView::spinnerCentre() const
{
    const bool large = tileSize() == WidgetSize::large || tileSize() == WidgetSize::wideTall || tileSize() == WidgetSize::huge;
    return large ? warningRect().center() : QPointF(width() - 2 - 6, 2 + 6);
}

// Gives -1 when there is nothing to turn, otherwise the brightest spoke from 0 to 7. One unit of
// phase is one full turn, so it takes 1.8 s: phase 1.3 gives 10.4, which wraps to 2.4 and selects
// spoke 2.
int WeatherWidgetView::spinnerLead(double phase) const
{
    if (isPreview() || !onlineOf(env()).weather || !onlineOf(env()).weather->loading())
        return -1;
    return CheckedConversion::clampedInt(std::floor(std::fmod(phase * 8, 8.0)), 0, 7, 0);
}

// Painted outside the cached layer, so the spinner can turn without laying out the texts again.
// Loading takes precedence over an error.
void WeatherWidgetView::paintStatus(QPainter& p, const Theme& theme)
{
    WeatherStore* store = onlineOf(env()).weather;
    if (!store)
        return;
    if (store->loading()) {
        // A small spinner: eight spokes, the brightest one turning.
        // In the corner; on the large layouts beside the location button, where the warning mark goes.
        const QPointF c = spinnerCentre();
        // A preview has no leading spoke even while the store is loading; it then shows a still
        // spinner with the top spoke brightest.
        const int lead = std::max(0, spinnerLead(phase_));
        p.save();
        p.setRenderHint(QPainter::Antialiasing);
        for (int i = 0; i < 8; ++i) {
            const double angle = i * M_PI / 4;
            // Counts how many steps ago a spoke was the leading one. With lead 2, spoke 2 is fully
            // opaque, spoke 1 has 0.89 and spoke 3, the oldest, 0.23.
            const int age = (lead - i + 8) % 8;
            QColor color = theme.accent.color();
            color.setAlphaF(float(1.0 - age * 0.11));
            p.setPen(QPen(color, 1.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(c + QPointF(std::sin(angle), -std::cos(angle)) * 2.4, c + QPointF(std::sin(angle), -std::cos(angle)) * 5.2);
        }
        p.restore();
        return;
    }
    // The large layouts draw their mark in paintContent(), where it also shortens the place's
    // name.
    if (store->errorMessage() && (tileSize() == WidgetSize::small || tileSize() == WidgetSize::tall))
        Symbols::paint(p, warningRect(), sym("exclamationmark.triangle.fill"), NamedColors::yellow(), 9);
}

QString WeatherWidgetView::layerKey(const Theme& theme, double ratio) const
{
    // Everything the texts and marks are drawn from, so a change of any of them paints them again.
    const WeatherStore* store = onlineOf(env()).weather;
    const auto conditions = store ? store->conditions() : std::nullopt;
    // An error counts only by its presence, since its wording appears in the tooltip alone. Day or
    // night is left out because it affects just the icon, which is not part of the layer.
    QStringList parts{QString::number(width()), QString::number(height()), QString::number(ratio),
                      QString::number(int(tileSize())), theme.textPrimary.color().name(QColor::HexArgb),
                      theme.textSecondary.color().name(QColor::HexArgb),
                      weatherIconTint(conditions, theme).name(QColor::HexArgb),
                      store ? store->place().label() : QString(),
                      QString::number(store && store->errorMessage() ? 1 : 0), QString::number(store && store->loading() ? 1 : 0)};
    if (conditions)
        parts << temperatureText(env(), conditions->temperature) << temperatureText(env(), conditions->high)
              << temperatureText(env(), conditions->low) << QString::number(conditions->code)
              << weatherWindText(conditions->wind);
    else
        parts << temperatureText(env(), std::nullopt);
    // The separator keeps neighbouring parts apart, so "1" and "23" cannot give the same key as
    // "12" and "3".
    return parts.join(QChar(0x1f));
}

void WeatherWidgetView::paintEvent(QPaintEvent*)
{
    const Theme& theme = this->theme();
    QPainter p(this);
    // The texts are laid out only when they change: the swell repaints the symbol's square a few
    // times a second, and shaping the texts each time would cost more than all the rest.
    const double ratio = p.paintEngine() && p.paintEngine()->paintDevice() ? p.paintEngine()->paintDevice()->devicePixelRatioF()
                                                                            : devicePixelRatioF();
    const QString key = layerKey(theme, ratio);
    if (key != layerKey_ || layer_.isNull()) {
        // Sized in device pixels, so a 150 by 150 tile at ratio 2 gets 300 by 300; setting the
        // ratio afterwards lets paintContent() keep working in the tile's own units.
        layer_ = QPixmap((QSizeF(size()) * ratio).toSize());
        layer_.setDevicePixelRatio(ratio);
        layer_.fill(Qt::transparent);
        QPainter lp(&layer_);
        // Has to come before paintIcon(), because it sets the icon's centre and size for this
        // layout.
        paintContent(lp, theme);
        layerKey_ = key;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The icon goes under the layer, so a spreading glow never covers the texts.
    paintIcon(p, theme);
    p.drawPixmap(0, 0, layer_);
    paintStatus(p, theme);
}

// Draws everything that holds still between swell frames. The icon is not drawn here; each layout
// only records where it belongs. Anything new that is drawn here must also enter layerKey(), or
// the cached picture would not follow its changes.
void WeatherWidgetView::paintContent(QPainter& p, const Theme& theme)
{
    const TileContext& env_ = env();
    WeatherStore* store = onlineOf(env_).weather;
    const auto conditions = store ? store->conditions() : std::nullopt;
    const QString place = store ? store->place().label() : WeatherStore::defaultPlace().label();
    const QString condition = WeatherGlyph::label(conditions ? conditions->code : 3);
    temp_.setText(temperatureText(env_, conditions ? std::optional<double>(conditions->temperature) : std::nullopt));
    high_.setText(temperatureText(env_, conditions ? std::optional<double>(conditions->high) : std::nullopt));
    low_.setText(temperatureText(env_, conditions ? std::optional<double>(conditions->low) : std::nullopt));
    place_.setText(place);

    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF area(rect());
    auto placeIcon = [this](const QPointF& centre, double size) {
        iconCentre_ = centre;
        iconSize_ = size;
    };
    const QColor primary = theme.textPrimary.color();
    const QColor secondary = theme.textSecondary.color();

    // Both helpers measure the texts when called, so a layout must set the fonts of high_ and low_
    // first.
    auto hiLoWidth = [&] { return labelWidth(high_, 10) + 6 + labelWidth(low_, 10); };
    auto paintHiLo = [&](double x, double cy) {
        paintLabel(p, x, cy, sym("arrow.up"), high_, 10, secondary);
        paintLabel(p, x + labelWidth(high_, 10) + 6, cy, sym("arrow.down"), low_, 10, secondary);
    };

    switch (tileSize()) {
    case WidgetSize::small:
    case WidgetSize::tall: {
        temp_.setFont(Fonts::rounded(18, QFont::Bold));
        place_.setFont(Fonts::system(9));
        // The glow may spill over the symbol's square; the column is measured by the symbol.
        const double tempDescent = temp_.height() - temp_.ascent();
        // Half the descent is left out of the temperature's height, which brings the place closer
        // below it.
        const double iconH = 22, tempH = temp_.ascent() + tempDescent * 0.5, placeH = place_.height();
        const double total = iconH + 2 + tempH + 2 + placeH;
        double y = area.center().y() - total / 2;
        placeIcon(QPointF(area.center().x(), y + iconH / 2), 22);
        y += iconH + 2;
        temp_.drawClipped(p, QRectF(area.left(), y, area.width(), tempH), primary, Qt::AlignHCenter | Qt::AlignVCenter);
        y += tempH + 2;
        place_.draw(p, QRectF(area.left(), y, area.width(), placeH), secondary, Qt::AlignHCenter | Qt::AlignVCenter);
        break;
    }
    case WidgetSize::wide:
    case WidgetSize::banner: {
        const double icon = 26;
        temp_.setFont(Fonts::rounded(20, QFont::Bold));
        high_.setFont(Fonts::system(10, QFont::Medium));
        low_.setFont(Fonts::system(10, QFont::Medium));
        const double rowH = temp_.height(), hiLoH = 14;
        const double x0 = area.left();
        // The icon takes 1.2 times its size and is centred at 0.6 of it: for 26 the centre is at
        // 15.6 and the text starts at 31.2 + 8 = 39.2.
        const double textX = x0 + icon * 1.2 + 8;
        const double textW = std::max(0.0, area.right() - textX);
        double y = area.center().y() - (rowH + 2 + hiLoH) / 2;
        placeIcon(QPointF(x0 + icon * 0.6, area.center().y()), icon);
        const double tempW = temp_.naturalWidth();
        temp_.draw(p, QRectF(textX, y, tempW + 1, rowH), primary, Qt::AlignLeft | Qt::AlignVCenter);
        // The place shares the temperature's baseline; it shrinks to 0.8 of its size before it is cut.
        const double placeW = std::max(0.0, textW - tempW - 4);
        // Set back to the full size for each layout, because the fit is measured against it; the
        // shrunk text lives in placeFitted_. A name 100 wide in a space of 90 gets size 9, and in
        // a space of 50 it stops at 8.
        place_.setFont(Fonts::system(10, QFont::Medium));
        QFont placeFont = place_.font();
        if (place_.naturalWidth() > placeW)
            placeFont = Fonts::system(std::max(8.0, 10 * std::max(0.8, placeW / std::max(1.0, place_.naturalWidth()))), QFont::Medium);
        placeFitted_.setFont(placeFont);
        placeFitted_.setText(place);
        // Subtracting each text's own ascent from this line makes the smaller name stand level
        // with the temperature.
        const double baseline = y + temp_.ascent();
        placeFitted_.draw(p, QRectF(textX + tempW + 4, baseline - placeFitted_.ascent(), placeW, placeFitted_.height()),
                          secondary, Qt::AlignLeft | Qt::AlignTop);
        y += rowH + 2;
        paintHiLo(textX, y + hiLoH / 2);
        break;
    }
    default: { // large, wideTall (and huge)
        place_.setFont(Fonts::system(12, QFont::DemiBold));
        temp_.setFont(Fonts::rounded(34, QFont::Bold));
        condition_.setFont(Fonts::system(11));
        condition_.setText(condition);
        high_.setFont(Fonts::system(10, QFont::Medium));
        low_.setFont(Fonts::system(10, QFont::Medium));
        // Header: place, location button and (after a failure) the warning mark.
        const double headerH = 18;
        const QRectF button = locationButtonRect();
        // Right limit for the place's name, moved left when the warning mark is there. On a tile
        // 300 wide the name gets 278, or 260 beside the mark.
        double right = button.left();
        if (store && store->errorMessage() && !store->loading()) {
            Symbols::paint(p, warningRect(), sym("exclamationmark.triangle.fill"), NamedColors::yellow(), 10);
            right = warningRect().left();
        }
        Symbols::paint(p, button, sym("location.magnifyingglass"), secondary, 11);
        const double placeW = std::max(0.0, right - 6 - area.left());
        place_.draw(p, QRectF(area.left(), 0, placeW, headerH), primary, Qt::AlignLeft | Qt::AlignVCenter);
        // Icon, temperature and condition.
        const double icon = 40;
        const double tempH = temp_.height(), conditionH = condition_.height();
        // The block is as high as the taller of icon and text, and both are centred in it, so
        // neither runs into the header.
        const double blockH = std::max(icon * 1.2, tempH + conditionH);
        const double blockTop = headerH + 6;
        placeIcon(QPointF(area.left() + icon * 0.6, blockTop + blockH / 2), icon);
        const double textX = area.left() + icon * 1.2 + 12;
        const double textTop = blockTop + (blockH - tempH - conditionH) / 2;
        temp_.drawClipped(p, QRectF(textX, textTop, area.right() - textX, tempH), primary, Qt::AlignLeft | Qt::AlignVCenter);
        condition_.drawClipped(p, QRectF(textX, textTop + tempH, area.right() - textX, conditionH), secondary,
                               Qt::AlignLeft | Qt::AlignVCenter);
        // Bottom row: extremes, condition pill and wind, centred.
        pill_.setFont(Fonts::rounded(9, QFont::DemiBold));
        pill_.setText(condition);
        // The additions leave 7 at each end of the pill and, in its height, 3 above and below the
        // text.
        const double pillW = pill_.naturalWidth() + 14;
        const double pillH = pill_.height() + 6;
        wind_.setFont(Fonts::system(10));
        wind_.setText(conditions ? weatherWindText(conditions->wind) : QString());
        const double windW = conditions ? labelWidth(wind_, 10) : 0;
        // On a narrow tile the row gives up spacing first, then the pill (the condition is also
        // shown under the temperature).
        double gap = 14;
        bool withPill = true;
        // Reads gap and withPill anew at each call, so it always measures the row as cut so far.
        auto rowWidth = [&] { return hiLoWidth() + (withPill ? gap + pillW : 0) + (conditions ? gap + windW : 0); };
        // With extremes of 80 and a pill and wind of 60 each, the row needs 228, or 216 with the
        // smaller gap. A tile 220 wide therefore keeps the pill, while one 200 wide drops it and
        // needs 148.
        if (rowWidth() > area.width())
            gap = 8;
        if (rowWidth() > area.width())
            withPill = false;
        // Uses the pill's height even when the pill is dropped, so the row stays at the same
        // level.
        const double cy = area.bottom() - pillH / 2 - 1;
        double x = area.center().x() - rowWidth() / 2;
        paintHiLo(x, cy);
        x += hiLoWidth() + gap;
        if (withPill) {
            QPainterPath pill;
            pill.addRoundedRect(QRectF(x, cy - pillH / 2, pillW, pillH), pillH / 2, pillH / 2);
            QColor pillFill = weatherIconTint(conditions, theme);
            // Scales the tint's alpha instead of replacing it, so the pill stays a faint wash
            // behind the text.
            pillFill.setAlphaF(pillFill.alphaF() * 0.16f);
            p.fillPath(pill, pillFill);
            QColor pillText = primary;
            pillText.setAlphaF(pillText.alphaF() * 0.85f);
            pill_.draw(p, QRectF(x, cy - pillH / 2, pillW, pillH), pillText, Qt::AlignCenter);
            x += pillW + gap;
        }
        // Without conditions there is no wind to show, and rowWidth() has left out its gap and
        // width as well, so the rest stays centred.
        if (conditions)
            paintLabel(p, x, cy, sym("wind"), wind_, 10, secondary);
        break;
    }
    }
}
