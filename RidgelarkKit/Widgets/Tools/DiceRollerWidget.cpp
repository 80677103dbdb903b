/*
 * Rolls one to four dice and shows them with their total and recent results. DiceRoller owns the
 * faces, the timed steps of a roll and the history, and emits changed() after each step.
 * DiceRollerView answers in onChanged() by starting or stopping its animations, whose values are
 * used for drawing alone. Each paint reads the roller and the animations afresh and also rebuilds
 * the tap areas, so a mouse press is matched against what was last painted.
 */
#include "Widgets/Tools/DiceRollerWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Time/Scheduler.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileText.h"

#include <QEasingCurve>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>
#include <QVector3D>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {
// The delays within one roll: the first from the start to the drawing of new faces, the second
// from there to the landing, 0.6 together.
constexpr double kFirstStep = 0.45;
constexpr double kLastStep = 0.15;
} // namespace

// ----------------------------------------------------------------------------------------------
// Roller

DiceRoller::DiceRoller(Scheduler& scheduler, Faces faces, QObject* parent)
    : QObject(parent), scheduler_(scheduler), faces_(std::move(faces))
{
}

int DiceRoller::total() const
{
    return std::accumulate(dice_.begin(), dice_.end(), 0);
}

void DiceRoller::rollDice()
{
    // A roll under way runs to its end; further calls during it do nothing and add no second entry
    // to the history.
    if (rolling_)
        return;
    rolling_ = true;
    // The extra size test is needed because the list may hold fewer entries than there are dice.
    for (int i = 0; i < diceCount_ && i < rotation_.size(); ++i)
        rotation_[i] = 720;
    emit changed();
    step_ = scheduler_.after(kFirstStep, [this] {
        // The faces are drawn when the first delay ends, so the old ones and their total stay
        // visible while the dice spin.
        QList<int> drawn;
        for (int i = 0; i < diceCount_; ++i)
            drawn.append(faces_());
        // total() changes from here on, before the landing, so the view can begin counting to the
        // new sum.
        dice_ = drawn;
        for (int i = 0; i < diceCount_ && i < bounce_.size(); ++i)
            bounce_[i] = -8;
        emit changed();
        // The lambda keeps its own copy of the drawn faces, and that copy goes into the history.
        step_ = scheduler_.after(kLastStep, [this, drawn] { land(drawn); });
    });
}

void DiceRoller::land(const QList<int>& drawn)
{
    for (int i = 0; i < diceCount_; ++i) {
        if (i < bounce_.size())
            bounce_[i] = 0;
        if (i < rotation_.size())
            rotation_[i] = 0;
    }
    // Cleared before the signal goes out, so listeners see the roll as finished and may start
    // another.
    rolling_ = false;
    history_.append(Roll{std::accumulate(drawn.begin(), drawn.end(), 0), drawn});
    // New rolls are appended, so the entry dropped at the limit is the oldest.
    if (history_.size() > kHistoryLimit)
        history_.removeFirst();
    emit changed();
}

void DiceRoller::setDiceCount(int count)
{
    // Values outside the range are moved to its nearest end: 0 becomes 1 and 9 becomes 4.
    diceCount_ = std::clamp(count, 1, 4);
    dice_.clear();
    // The dice get fresh faces at once, without a spin and without an entry in the history.
    for (int i = 0; i < diceCount_; ++i)
        dice_.append(faces_());
    // Both lists are rebuilt to the new count, one resting value per die.
    rotation_ = QList<double>(diceCount_, 0.0);
    bounce_ = QList<double>(diceCount_, 0.0);
    emit changed();
}

// Gives pip places in grid steps from the centre, x to the right and y downwards; paintDie()
// scales them to the die. A face of 1 uses the default branch, as would a value outside 1 to 6.
QList<QPointF> DiceRoller::pipPositions(int face)
{
    switch (face) {
    case 2: return {{-1, -1}, {1, 1}};
    case 3: return {{-1, -1}, {0, 0}, {1, 1}};
    case 4: return {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    case 5: return {{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}};
    case 6: return {{-1, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}};
    default: return {{0, 0}};
    }
}

int DiceRoller::face(RandomSource& random)
{
    // The draw starts at zero, so adding 1 gives the faces 1 to 6.
    return int(random.bounded(6)) + 1;
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata DiceRollerWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("dice");
    m.displayName = QStringLiteral("Dice Roller");
    m.symbol = sym("die.face.5.fill");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition DiceRollerWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<DiceRollerView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

DiceRollerView::DiceRollerView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                               QWidget* parent)
    : TileView(env, size, std::move(instance), parent),
      roller_(std::make_unique<DiceRoller>(*env.scheduler, [random = env.random] { return DiceRoller::face(*random); }))
{
    connect(roller_.get(), &DiceRoller::changed, this, &DiceRollerView::onChanged);
    spin_.setDuration(500);
    spin_.setEasingCurve(QEasingCurve::InOutQuad);
    spin_.setStartValue(0.0);
    // The animated value is the angle itself. 720 is two full turns, so the spin ends with the die
    // facing forward as it began.
    spin_.setEndValue(720.0);
    connect(&spin_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    hop_.setStartValue(0.0);
    // The animated value is a fraction of the way, which shownBounce() places between hopFrom_ and
    // hopTo_; onChanged() sets the duration and the easing for each hop.
    hop_.setEndValue(1.0);
    connect(&hop_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Starts the shown total at the real one, so a new tile does not count up from zero.
    total_ = countTo_ = roller_->total();
}

DiceRollerView::~DiceRollerView() = default;

// Stops the animations and sets the total to its final value. The roller is left alone, so a roll
// in progress still lands and enters the history.
void DiceRollerView::disappeared()
{
    spin_.stop();
    hop_.stop();
    totalSpring_.stop();
    total_ = countTo_ = roller_->total();
}

int DiceRollerView::shownTotal() const
{
    // During a count total_ lies between whole numbers, so 6.6 shows as 7. If it cannot be turned
    // into an int, the roller's real total is shown.
    return CheckedConversion::roundedInt(total_).value_or(roller_->total());
}

void DiceRollerView::onChanged()
{
    const bool motion = isVisible() && !AppearanceSettings::reducesMotion(env().appearance);
    // The first die speaks for all, since the roller gives every die the same offset.
    const double target = roller_->bounceOffset().value(0, 0);
    // A roll sends three notices. The first comes with the offset still 0 and starts the spin. The
    // draw sets the offset to -8 and the landing sets it back to 0, and both take the second
    // branch.
    if (roller_->isRolling() && target == 0 && motion) {
        spin_.start();
    } else if (motion && target != hopTo_) {
        hopFrom_ = shownBounce(0);
        hopTo_ = target;
        hop_.setDuration(target < 0 ? 250 : 200);
        hop_.setEasingCurve(target < 0 ? QEasingCurve::OutBack : QEasingCurve::OutQuad);
        hop_.start();
    }
    // Once the roll is over no die may be shown part way through a turn.
    if (!roller_->isRolling())
        spin_.stop();
    // Recorded even when motion is off, so a change that passed unseen does not cause a hop later.
    hopTo_ = target;
    // A new sum counts up or down to its value (spring 0.3 s, damping 0.825); only the totals of
    // two or more dice are drawn, and only a shown tile counts.
    const int sum = roller_->total();
    // Hidden tiles, reduced motion and single dice take the new sum at once.
    if (!motion || roller_->diceCount() < 2) {
        totalSpring_.stop();
        total_ = sum;
    } else if (sum != countTo_ || (!totalSpring_.isRunning() && double(sum) != total_)) {
        // Runs for a new sum, or when the count stands still short of the sum. The landing reports
        // the same sum as the draw did, so a count already on its way to 9, for example, is not
        // started again.
        totalSpring_.animate(total_, sum, 0.3, 0.825, [this](double v) {
            total_ = v;
            update();
        });
    }
    // Remembers the goal of the count, which the next notice compares with its own sum.
    countTo_ = sum;
    update();
}

// All dice turn together, so the index is not used. At rest the angle is 0, whatever rotation the
// roller holds.
double DiceRollerView::shownRotation(int) const
{
    return spin_.state() == QAbstractAnimation::Running ? spin_.currentValue().toDouble() : 0.0;
}

double DiceRollerView::shownBounce(int i) const
{
    if (hop_.state() == QAbstractAnimation::Running)
        return hopFrom_ + (hopTo_ - hopFrom_) * hop_.currentValue().toDouble();
    // At rest each die takes its own offset, and an index past the end of the list gives 0.
    return roller_->bounceOffset().value(i, 0);
}

void DiceRollerView::paintDie(QPainter& p, const QPointF& centre, double s, int face, double degrees)
{
    p.save();
    // Moves the origin to the die's centre, which everything below is measured from.
    p.translate(centre);
    const double radians = std::fmod(degrees, 360.0) * M_PI / 180.0;
    // Whole turns such as 0, 360 and 720 need no projection and are skipped. At 180 degrees the
    // sine is also near 0, but the cosine is negative, so the die is still projected: a half turn
    // about the diagonal swaps x and y.
    if (std::abs(std::sin(radians)) > 1e-6 || std::cos(radians) < 0) {
        // Spin about the diagonal axis, projected with perspective onto the tile.
        const QVector3D axis = QVector3D(1, 1, 0).normalized();
        const double c = std::cos(radians), sn = std::sin(radians);
        const auto project = [&](double x, double y) {
            const QVector3D v(float(x), float(y), 0);
            // Rodrigues' formula turns the flat point about the axis. The cross product is what
            // lifts it out of the plane and gives it a z.
            const QVector3D r = v * float(c) + QVector3D::crossProduct(axis, v) * float(sn)
                                + axis * QVector3D::dotProduct(axis, v) * float(1 - c);
            const double depth = 3.0 * s;
            // The eye stands three sides away, so nearer points spread outwards: with s at 30 and
            // z at 10 the factor is 90 / 80 = 1.125. A corner rises at most about 0.71 s, so the
            // divisor stays well above zero.
            const double k = depth / (depth - r.z());
            return QPointF(r.x() * k, r.y() * k);
        };
        const double h = s / 2;
        QTransform t;
        QPolygonF from({{-h, -h}, {h, -h}, {h, h}, {-h, h}});
        // The corners must be listed in the same order as in the first polygon, since they are
        // matched one by one.
        QPolygonF to({project(-h, -h), project(h, -h), project(h, h), project(-h, h)});
        // If no transform links the two shapes, the die is drawn flat for that frame. Passing true
        // combines the projection with the move to the centre instead of replacing it.
        if (QTransform::quadToQuad(from, to, t))
            p.setTransform(t, true);
    }
    const QRectF body(-s / 2, -s / 2, s, s);
    const double radius = 0.18 * s;
    p.setRenderHint(QPainter::Antialiasing);
    // Shadow, then the body and its rim.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawRoundedRect(body.translated(0, 2).adjusted(-1, -1, 1, 1), radius, radius);
    QLinearGradient fill(body.topLeft(), body.bottomRight());
    fill.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.15f));
    fill.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.06f));
    p.setBrush(fill);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1));
    p.drawRoundedRect(body, radius, radius);
    const double d = 0.14 * s;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.9f));
    // Pips stand 1.8 diameters apart, about a quarter of the side. For a side of 36, d is 5.04 and
    // the outer pips lie 9.07 from the centre, ending at about 11.6, well inside the edge at 18.
    for (const QPointF& pos : DiceRoller::pipPositions(face))
        p.drawEllipse(QPointF(1.8 * d * pos.x(), 1.8 * d * pos.y()), d / 2, d / 2);
    // Undoes the move and the projection, so the next die starts from the tile's own coordinates.
    p.restore();
}

void DiceRollerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // These lists describe the current picture and are filled anew below; without clearing, areas
    // from an earlier layout or dice count would still answer to taps.
    taps_.clear();
    paintedDice_.clear();
    paintedTexts_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const auto& dice = roller_->dice();
    const int n = int(dice.size());
    const QColor primary = t.textPrimary.color(), secondary = t.textSecondary.color(), accent = t.accent.color();
    const auto roll = [this] { roller_->rollDice(); };

    // A row of dice of side `s` with its first die's left edge at `left`.
    const auto drawDice = [&](double left, double cy, double s, double spacing) {
        double x = left + s / 2;
        for (int i = 0; i < n; ++i) {
            paintDie(p, QPointF(x, cy + shownBounce(i)), s, dice[i], shownRotation(i));
            // Records the die's resting place, without the bounce that the drawing adds.
            paintedDice_.append(QRectF(x - s / 2, cy - s / 2, s, s));
            x += s + spacing;
        }
    };
    // The side that lets `n` dice with `spacing` between them fill `width`.
    const auto fitting = [n](double width, double spacing) { return (width - (n - 1) * spacing) / std::max(1, n); };
    const auto text = [&](const QRectF& box, const QString& s, const QFont& font, const QColor& color,
                          Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
        TileText::drawLine(p, box, s, font, color, alignment);
        paintedTexts_.append(box);
    };

    if (tileSize() == WidgetSize::small) {
        // The smallest tile shows one die as a die and several as their sum alone. Its whole area
        // rolls.
        if (n == 1) {
            drawDice(r.center().x() - 18, r.center().y(), 36, 0);
        } else {
            TileText::drawLine(p, r, QString::number(shownTotal()),
                               TileText::font(22, QFont::Bold, Fonts::Design::rounded), primary, Qt::AlignCenter);
        }
        taps_.add(r, roll);
        return;
    }

    if (tileSize() == WidgetSize::wide) {
        // The count and roll buttons stand in a column at the right; the dice fill the rest of
        // the row, with the total and the count on a line under them.
        const double column = r.center().y() - (20 + 4 + 22) / 2.0;
        // The insets of 21 and 22 centre this narrower button over the roll button: both have
        // their middle 11 from the right edge.
        const QRectF countButton(r.right() - 21, column, 20, 20);
        const QRectF rollButton(r.right() - 22, column + 20 + 4, 22, 22);
        const double left = 2, gap = 4, lineH = 14;
        const double rowW = rollButton.left() - 8 - left;
        // The smallest limit wins, but never below 8. In a tile of 150 by 70 with four dice, rowW
        // is 118, the width allows (118 - 12) / 4 = 26.5 and the height 48, so s is 26.5.
        const double s = std::max(8.0, std::min({30.0, fitting(rowW, gap), r.height() - lineH - 4 - 4}));
        const double top = r.top() + (r.height() - (s + 4 + lineH)) / 2;
        drawDice(left, top + s / 2, s, gap);
        const QRectF line(left, top + s + 4, rowW, lineH);
        const QFont label = TileText::font(9, QFont::Medium);
        const QString count = QString::number(roller_->diceCount()) + "d6";
        if (n >= 2) {
            const QFont value = TileText::font(12, QFont::Bold, Fonts::Design::rounded);
            const QString total = QString::number(shownTotal());
            const double lw = QFontMetricsF(label).horizontalAdvance(QStringLiteral("Total:")) + 1;
            const double vw = QFontMetricsF(value).horizontalAdvance(total) + 2;
            text(QRectF(line.left(), line.top(), lw, lineH), QStringLiteral("Total:"), label, secondary);
            text(QRectF(line.left() + lw + 3, line.top(), vw, lineH), total, value, primary);
            // The dice count follows the measured total, so it shifts when the number gains a
            // digit; its box shrinks to zero width rather than going negative.
            const double cx = line.left() + lw + 3 + vw + 6;
            text(QRectF(cx, line.top(), std::max(0.0, line.right() - cx), lineH), count, label, secondary);
        } else {
            text(line, count, label, secondary);
        }
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.06f));
        p.drawRoundedRect(countButton, 4, 4);
        Symbols::paint(p, countButton, sym("plus.square"), secondary, 11);
        p.setBrush(accent);
        p.drawEllipse(rollButton);
        Symbols::paint(p, rollButton, sym("arrow.triangle.2.circlepath"), Qt::white, 10);
        // Steps through 1, 2, 3 and 4 and back to 1: 4 % 4 + 1 is 1.
        taps_.add(countButton, [this] { roller_->setDiceCount(roller_->diceCount() % 4 + 1); });
        taps_.add(rollButton, roll);
        return;
    }

    // Large: header, dice, total, roll button, history. The dice give up size where the row
    // would be wider than the tile or the column taller.
    const bool many = n >= 2;
    const bool hasHistory = !roller_->history().isEmpty();
    const double header = 18, totalRow = many ? 20 : 0, button = 22, historyRow = hasHistory ? 12 : 0;
    const double gap = 5, dieGap = 8;
    // The header, the dice and the roll button are there in each case; the total and the history
    // add a row when shown.
    const int rows = 3 + (many ? 1 : 0) + (hasHistory ? 1 : 0);
    // Everything in the column except the dice, with 8 for the space of 4 above and below them.
    // With both optional rows it is 18 + 8 + 20 + 22 + 12 + 5 * 4 = 100.
    const double others = header + 8 + totalRow + button + historyRow + gap * (rows - 1);
    const double s = std::max(8.0, std::min({largeDieSize(roller_->diceCount()), fitting(r.width(), dieGap),
                                             r.height() - 4 - others}));
    // The header keeps its place whatever the count and the history: it stands at the top, and
    // the rest is centred in the room under it.
    double y = r.top() + kLargeHeaderTop;
    // The height of what stands under the header: the header and the gap after it are taken out of
    // the sum.
    const double body = others + s - header - gap;
    const double bodyTop = y + header + gap;
    // The count buttons are a little smaller than elsewhere so that the title keeps its words.
    const double box = 16, boxGap = 3;
    Symbols::paint(p, QRectF(0, y, 13, header), sym("die.face.5.fill"), accent, 10);
    // Counts back from the right: four boxes of 16 and three gaps of 3 take 73, and the title gets
    // what is left.
    const double buttonsLeft = r.right() - kLargeButtonsMargin - 4 * box - 3 * boxGap;
    TileText::drawLine(p, QRectF(16, y, buttonsLeft - 16 - 4, header), QStringLiteral("Dice Roller"),
                       TileText::font(11, QFont::Bold, Fonts::Design::rounded), primary, Qt::AlignLeft | Qt::AlignVCenter,
                       0.7);
    paintedTexts_.append(QRectF(16, y, buttonsLeft - 16 - 4, header));
    for (int count = 1; count <= 4; ++count) {
        const QRectF button(buttonsLeft + (count - 1) * (box + boxGap), y + (header - box) / 2, box, box);
        const bool current = count == roller_->diceCount();
        p.setPen(Qt::NoPen);
        p.setBrush(current ? t.accent.color(0.25) : QColor::fromRgbF(1, 1, 1, 0.04f));
        p.drawRoundedRect(button, 4, 4);
        TileText::drawLine(p, button, QString::number(count),
                           TileText::font(9, current ? QFont::Bold : QFont::Medium, Fonts::Design::rounded),
                           current ? primary : secondary, Qt::AlignCenter);
        // The count is captured by value, because the tap runs long after the loop has ended.
        taps_.add(button, [this, count] { roller_->setDiceCount(count); });
    }
    // When the content is taller than the room, it starts at bodyTop instead of sliding up over
    // the header.
    y = bodyTop + std::max(0.0, (r.bottom() - bodyTop - body) / 2);
    const double rowW = n * s + (n - 1) * dieGap;
    drawDice(r.center().x() - rowW / 2, y + 4 + s / 2, s, dieGap);
    // The 8 repeats the space of 4 on either side of the dice that the height sum reserved.
    y += s + 8 + gap;
    if (many) {
        const QFont label = TileText::font(9, QFont::Medium);
        const QFont value = TileText::font(16, QFont::Bold, Fonts::Design::rounded);
        const QString total = QString::number(shownTotal());
        const double lw = QFontMetricsF(label).horizontalAdvance(QStringLiteral("Total"));
        const double vw = QFontMetricsF(value).horizontalAdvance(total);
        // Centres the label and the number as one group, measured on each paint because the number
        // changes while it counts.
        const double x0 = r.center().x() - (lw + 4 + vw) / 2;
        text(QRectF(x0, y, lw + 1, totalRow), QStringLiteral("Total"), label, secondary);
        text(QRectF(x0 + lw + 4, y, vw + 2, totalRow), total, value, primary);
        y += totalRow + gap;
    }
    const QFont rollFont = TileText::font(10, QFont::DemiBold);
    const double textWidth = QFontMetricsF(rollFont).horizontalAdvance(QStringLiteral("Roll"));
    // The width adds up padding 14, symbol 12, gap 4, the text and padding 14, which is why the
    // text below starts 30 from the left edge.
    const QRectF pill(r.center().x() - (14 + 12 + 4 + textWidth + 14) / 2, y, 14 + 12 + 4 + textWidth + 14, button);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRoundedRect(pill, button / 2, button / 2);
    Symbols::paint(p, QRectF(pill.left() + 14, pill.top(), 12, button), sym("arrow.triangle.2.circlepath"), Qt::white, 9);
    TileText::drawLine(p, QRectF(pill.left() + 30, pill.top(), textWidth + 2, button), QStringLiteral("Roll"), rollFont,
                       Qt::white);
    taps_.add(pill, roll);
    y += button + gap;
    if (hasHistory) {
        QStringList parts;
        const auto& history = roller_->history();
        // Walks back from the end for at most five entries, so the newest comes first: totals of
        // 3, 7, 9, 4, 6 and 11 show as "11 6 4 9 7".
        for (int i = int(history.size()) - 1; i >= 0 && i >= int(history.size()) - 5; --i)
            parts << QString::number(history[i].total);
        const QFont label = TileText::font(8, QFont::Medium);
        const QFont numbers = TileText::font(8, QFont::Bold, Fonts::Design::monospaced);
        const QString line = parts.join(QLatin1Char(' '));
        const double lw = QFontMetricsF(label).horizontalAdvance(QStringLiteral("History:"));
        const double nw = QFontMetricsF(numbers).horizontalAdvance(line);
        const double x0 = r.center().x() - (lw + 3 + nw) / 2;
        text(QRectF(x0, y, lw + 1, historyRow), QStringLiteral("History:"), label, t.textSecondary.color(0.6));
        text(QRectF(x0 + lw + 3, y, nw + 2, historyRow), line, numbers, t.textSecondary.color(0.5));
    }
}

void DiceRollerView::mousePressEvent(QMouseEvent* event)
{
    // A gallery preview passes presses on and does not roll. Elsewhere a press acts at once,
    // without waiting for the release, and one that meets no tap area goes to the base class.
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}
