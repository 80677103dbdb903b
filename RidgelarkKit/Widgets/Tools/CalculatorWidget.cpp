/*
 * Lays out, paints and operates a calculator whose arithmetic and entry state sit in engine_.
 * relayout() computes the key frames on construction and on each resize, and painting and hit
 * testing both read them. A mouse click and a typed key both end in pressKey(), which runs the
 * engine, copies its display into displayText_ and repaints the display area. pressed_ links a
 * mouse press to its release, and a key acts only on the release.
 */
#include "Widgets/Tools/CalculatorWidget.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Tools/CalculatorKeypad.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr double kInset = 4;
constexpr double kSpacing = 4;
constexpr double kDisplayHeight = 26;
constexpr double kDisplayTextSize = 16;
constexpr double kKeyTextSize = 13;
constexpr double kCornerRadius = 6;
constexpr double kZeroLabelInset = 12;
// Must equal the number of rows in CalculatorKeypad::rows(): relayout() divides the height by it
// and uses it to recognise the last row.
constexpr int kRows = 5;

// The platform's standard red.
const QColor kRed(255, 69, 58);

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

QFont keyFont()
{
    return TileText::font(kKeyTextSize, QFont::DemiBold, Fonts::Design::rounded);
}

} // namespace

WidgetMetadata CalculatorWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("calculator");
    m.displayName = QStringLiteral("Calculator");
    m.symbol = sym("calculator");
    m.allowedSizes = {WidgetSize::large, WidgetSize::wideTall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    // The content changes through input alone, so no timed refresh is needed.
    m.refresh = RefreshCadence::never();
    return m;
}

WidgetDefinition CalculatorWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<CalculatorView>();
    return d;
}

CalculatorView::CalculatorView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                               QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
    , displayText_(TileText::font(kDisplayTextSize, QFont::DemiBold, Fonts::Design::monospaced), 0.5)
{
    // displayText_ holds text of its own and does not follow the engine, so it is set here and
    // again after each key.
    displayText_.setText(QString::fromStdString(engine_.display));
    // A click gives the tile the keyboard until the user clicks elsewhere, presses Escape or the
    // tile goes away. A gallery preview never takes it.
    if (!isPreview() && env.keyboard)
        env.keyboard->attach(this);
    // Gives the keys frames before the first resize event arrives.
    relayout();
}

// Fills keys_ and styles_ in step, so one index serves both. The order is the same on each run,
// which keeps pressed_ pointing at the same key if the tile is resized while the button is held.
void CalculatorView::relayout()
{
    keys_.clear();
    styles_.clear();
    const QRectF inner = QRectF(rect()).adjusted(kInset, kInset, -kInset, -kInset);
    display_ = QRectF(inner.left(), inner.top(), inner.width(), kDisplayHeight);
    const double padTop = display_.bottom() + kSpacing;
    // Five rows have four gaps between them. In a tile of 160 by 160 the pad runs from 34 to 156,
    // so a row gets (122 - 16) / 5 = 21.2. The lower bound of 0 keeps a very low tile from getting
    // negative heights.
    const double rowHeight = std::max(0.0, (inner.bottom() - padTop - kSpacing * (kRows - 1)) / kRows);
    const auto& rows = CalculatorKeypad::rows();
    for (int r = 0; r < int(rows.size()); ++r) {
        const double y = padTop + r * (rowHeight + kSpacing);
        const auto& row = rows[size_t(r)];
        std::vector<QRectF> frames;
        if (r == kRows - 1) {
            // 0 alone in the left half; the point and equals share the right half.
            const double half = (inner.width() - kSpacing) / 2;
            // The quarters line up with the two right columns above: with an inner width of 152,
            // half is 74 and a quarter 35, the same 35 that (152 - 12) / 4 gives a key in the
            // four-key rows.
            const double quarter = (half - kSpacing) / 2;
            frames = {QRectF(inner.left(), y, half, rowHeight),
                      QRectF(inner.left() + half + kSpacing, y, quarter, rowHeight),
                      QRectF(inner.right() - quarter, y, quarter, rowHeight)};
        } else {
            const double width = (inner.width() - kSpacing * (row.size() - 1)) / row.size();
            for (size_t k = 0; k < row.size(); ++k)
                frames.emplace_back(inner.left() + k * (width + kSpacing), y, width, rowHeight);
        }
        for (size_t k = 0; k < row.size(); ++k) {
            keys_.push_back({row[k].label, frames[k]});
            styles_.push_back(int(row[k].style));
        }
    }
}

QRectF CalculatorView::displayTextRect() const
{
    return display_.adjusted(8, 6, -8, -6);
}

// Fits to the same rectangle that paintEvent draws in, so the font reported here matches the one
// on screen.
QFont CalculatorView::displayFont() const
{
    return displayText_.fittedFont(displayTextRect().width());
}

int CalculatorView::keyAt(QPointF point) const
{
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i].rect.contains(point))
            return int(i);
    // The display, the margins and the gaps between keys all give -1.
    return -1;
}

void CalculatorView::pressKey(const QString& label)
{
    CalculatorKeypad::press(engine_, label);
    displayText_.setText(QString::fromStdString(engine_.display));
    // Only the display can have changed. toAlignedRect() rounds outwards, so pixels partly covered
    // by its edges are repainted too.
    update(display_.toAlignedRect());
}

void CalculatorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = theme();

    QPainterPath displayShape;
    displayShape.addRoundedRect(display_, kCornerRadius, kCornerRadius);
    p.fillPath(displayShape, withAlpha(Qt::black, 0.18));
    displayText_.draw(p, displayTextRect(), t.textPrimary.color(), Qt::AlignRight | Qt::AlignVCenter);

    const QFont font = keyFont();
    for (size_t i = 0; i < keys_.size(); ++i) {
        const auto& key = keys_[i];
        QColor background, foreground;
        // styles_ stores plain ints, so the value is cast back to the enum it came from.
        switch (CalculatorKeypad::Style(styles_[i])) {
        case CalculatorKeypad::Style::clear:
            background = withAlpha(kRed, 0.15);
            foreground = kRed;
            break;
        case CalculatorKeypad::Style::neutral:
            background = withAlpha(Qt::white, 0.08);
            foreground = t.textPrimary.color();
            break;
        case CalculatorKeypad::Style::accented:
            background = t.accent.color();
            foreground = Qt::white;
            break;
        }
        QPainterPath shape;
        shape.addRoundedRect(key.rect, kCornerRadius, kCornerRadius);
        p.fillPath(shape, background);
        if (int(i) == pressed_)
            p.fillPath(shape, withAlpha(Qt::black, 0.25)); // a held key darkens, as a plain button does
        // The 0 key is as wide as two ordinary keys, so its label stands at the left, above the
        // column of single keys, instead of in the middle.
        const bool zero = key.label == QLatin1String("0");
        const QRectF labelRect = zero ? key.rect.adjusted(kZeroLabelInset, 0, 0, 0) : key.rect;
        TileText::drawLine(p, labelRect, key.label, font, foreground,
                           (zero ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter);
    }
}

void CalculatorView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    relayout();
}

void CalculatorView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        TileView::mousePressEvent(event);
        return;
    }
    // Only remembers and darkens the key. A press outside the keys leaves -1 here and goes on to
    // the base class.
    pressed_ = keyAt(event->position());
    if (pressed_ < 0) {
        TileView::mousePressEvent(event);
        return;
    }
    event->accept();
    update();
}

void CalculatorView::mouseReleaseEvent(QMouseEvent* event)
{
    if (pressed_ < 0 || event->button() != Qt::LeftButton) {
        TileView::mouseReleaseEvent(event);
        return;
    }
    const int key = pressed_;
    // Cleared before the hit test, so the key loses its dark shade even when the pointer was
    // dragged away and nothing is entered.
    pressed_ = -1;
    update();
    event->accept();
    // The release must land on the key that was pressed; sliding off it cancels the click.
    if (keyAt(event->position()) == key)
        pressKey(keys_[size_t(key)].label);
}

void CalculatorView::keyPressEvent(QKeyEvent* event)
{
    if (const auto label = CalculatorKeypad::keyForTyped(event->key(), event->text())) {
        pressKey(*label);
        event->accept();
        return;
    }
    // Keys without a meaning here, Escape among them, go on to the base class.
    TileView::keyPressEvent(event);
}
