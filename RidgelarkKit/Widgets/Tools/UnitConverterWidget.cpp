/*
 * Converts a typed number between two units and shows the result live, in a one-row layout or a
 * larger one with category chips, unit menus and a summary line. The converter object holds the
 * state; edits in the text field and clicks change it and then call refresh(), which updates the
 * result text, lays out again and repaints. relayout() is the one place where rectangles are
 * computed: painting, hit testing and the two child widgets all use them. The field and the result
 * are child widgets drawn over the painted boxes.
 */
#include "Widgets/Tools/UnitConverterWidget.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Services/Core/CNumberText.h"
#include "Theme/RollingNumber.h"
#include "Theme/Spring.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"

#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// Wide layout
constexpr double kWideInset = 8;
constexpr double kWideSpacing = 8;
constexpr double kWideInputWidth = 50;
// Lower limit for the input's width when a long result needs the room.
constexpr double kWideInputMinimum = 24;
constexpr double kWideValueSize = 14;
constexpr double kCategoryButton = 22;
// Large layout
constexpr double kLargeInset = 2;
constexpr double kLargeSpacing = 6;
constexpr double kRowSpacing = 6;
constexpr double kColumnSpacing = 3;
constexpr double kSwapCircle = 28;
constexpr double kLargeValueSize = 16;
constexpr double kChipSpacing = 4;
constexpr double kChipGap = 3;
constexpr double kChipPadX = 7;
constexpr double kChipPadY = 3;
// Replaces kChipPadX when the chips are squeezed to equal shares.
constexpr double kCompactChipPadX = 3;
constexpr double kChipSize = 8;
constexpr double kBoxPadX = 6;
constexpr double kBoxPadY = 4;
constexpr double kMenuPadX = 8;
constexpr double kMenuPadY = 3;
// Both
constexpr double kAbbrSize = 8;

// Works on its own copy, so the caller's colour keeps its alpha.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(alpha));
    return color;
}

// Passes the length along, because a string_view need not end in a zero.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

double lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont abbrFont() { return TileText::font(kAbbrSize, QFont::DemiBold); }
// The child widgets are given this font and relayout() measures with it; both must use the same
// one for the boxes to fit the text.
QFont valueFont(bool wide) { return TileText::font(wide ? kWideValueSize : kLargeValueSize, QFont::Bold, Fonts::Design::monospaced); }
QFont chipFont(bool selected) { return TileText::font(kChipSize, selected ? QFont::Bold : QFont::Medium, Fonts::Design::rounded); }
QFont menuFont() { return TileText::font(10, QFont::Bold, Fonts::Design::rounded); }
QFont summaryFont() { return TileText::font(9, QFont::Medium, Fonts::Design::monospaced); }

// fillPath() draws no outline and leaves the painter's pen and brush as they were, so callers need
// not reset them.
void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, color);
}

// A radius of half the height makes both ends full half circles.
void fillCapsule(QPainter& p, const QRectF& rect, const QColor& color)
{
    fillRounded(p, rect, rect.height() / 2, color);
}

} // namespace

WidgetMetadata UnitConverterWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("unit_converter");
    m.displayName = QStringLiteral("Unit Converter");
    m.symbol = sym("arrow.left.arrow.right");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    return m;
}

WidgetDefinition UnitConverterWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<UnitConverterView>();
    return d;
}

QString UnitConverterWidget::symbol(ConversionCategory category)
{
    switch (category) {
    case ConversionCategory::length: return sym("ruler");
    case ConversionCategory::weight: return sym("scalemass");
    case ConversionCategory::temperature: return sym("thermometer.medium");
    case ConversionCategory::speed: return sym("gauge.with.dots.needle.33percent");
    }
    // Reached only by a value outside the listed categories. The switch has no default, so a
    // compiler can warn when a new category is not handled.
    return sym("ruler");
}

// Builds the line from the parsed number and not from the typed text, so it shows the number in
// the converter's general format. Input that is not a number gives no line, and relayout() then
// reserves no room for it.
std::optional<QString> UnitConverterWidget::summary(const UnitConverter& converter)
{
    const auto value = converter.inputNumber();
    if (!value)
        return std::nullopt;
    const auto units = converter.units();
    // The four texts go into one arg() call, which replaces all places in a single pass; a percent
    // sign in an inserted text is not taken for a place marker.
    return QStringLiteral("%1 %2 = %3 %4")
        .arg(qs(CNumberText::general(*value)), qs(units[size_t(converter.fromUnit)].abbr),
             qs(converter.resultText()), qs(units[size_t(converter.toUnit)].abbr));
}

UnitConverterView::UnitConverterView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                     QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
    , wide_(size == WidgetSize::wide)
{
    // The order in this constructor matters: applyColors() uses both child widgets and relayout()
    // reads the result's text, so both must exist before either runs.
    input_ = new QLineEdit(this);
    input_->setFrame(false);
    input_->setFont(valueFont(wide_));
    input_->setAlignment(wide_ ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    input_->setPlaceholderText(QStringLiteral("0"));
    // Set before textChanged is connected, because the handler calls refresh(), which needs
    // result_.
    input_->setText(QString::fromStdString(converter_.inputValue));
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // A disabled field takes no typing in a preview; applyColors() gives the disabled state the
    // normal text colour, so it looks the same.
    if (isPreview())
        input_->setEnabled(false);
    else if (env.keyboard)
        env.keyboard->attach(input_);
    // The text goes one way, from the field to the converter. Each edit, including one that leaves
    // the field empty, recomputes the result.
    connect(input_, &QLineEdit::textChanged, this, [this](const QString& text) {
        converter_.inputValue = text.toStdString();
        refresh();
    });

    // The invalid colour is only a placeholder until applyColors() sets the accent colour below.
    result_ = new RollingNumber(QString::fromStdString(converter_.resultText()), valueFont(wide_), QColor(),
                                env.appearance, this);
    result_->setAlignment(wide_ ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    // The result stays on its line by shrinking, down to 40 % (a result in scientific notation
    // in the large tile's narrow box).
    result_->setMinimumScale(0.4);

    spin_ = new SpringAnimator(env.appearance, this);
    applyColors();
    relayout();
}

UnitConverterView::~UnitConverterView() = default;

// The widgets hold their own colours, so a theme change has to be pushed to them; the painted
// parts read the theme at each paint.
void UnitConverterView::applyColors()
{
    const Theme& t = theme();
    QPalette palette = input_->palette();
    // The field draws no background of its own, so the box painted under it stays visible.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Window, Qt::transparent);
    palette.setColor(QPalette::Text, t.textPrimary.color());
    // Without this entry a disabled field would use the palette's own disabled text colour.
    palette.setColor(QPalette::Disabled, QPalette::Text, t.textPrimary.color());
    palette.setColor(QPalette::PlaceholderText, t.textSecondary.color());
    palette.setColor(QPalette::Highlight, t.accent.color(0.5));
    input_->setPalette(palette);
    result_->setColor(t.accent.color());
}

void UnitConverterView::themeChanged()
{
    applyColors();
}

// To be called after each change to the converter. The result's text is set first because the wide
// layout measures it to share out the row.
void UnitConverterView::refresh()
{
    result_->setText(QString::fromStdString(converter_.resultText()));
    relayout();
    update();
}

void UnitConverterView::relayout()
{
    const QRectF area(rect());
    const auto units = converter_.units();
    const QString fromAbbr = qs(units[size_t(converter_.fromUnit)].abbr);
    const QString toAbbr = qs(units[size_t(converter_.toUnit)].abbr);
    // The rectangles that only one layout or only some input uses are emptied first. An empty
    // rectangle contains no point, so an old place cannot be hit or drawn.
    chips_.clear();
    categoryButton_ = fromMenu_ = toMenu_ = summary_ = QRectF();

    if (wide_) {
        const QFont abbr = abbrFont();
        const QFont value = valueFont(true);
        const double abbrH = lineHeight(abbr);
        const double valueH = lineHeight(value);
        const double columnH = abbrH + 1 + valueH;
        // Label, 1-point gap and value are centred as one column, and both sides share the same
        // top, so their baselines line up.
        const double top = area.center().y() - columnH / 2;
        double x = area.left() + kWideInset;
        const double right = area.right() - kWideInset;

        // The symbol's square follows the font height but is at least 12 points wide.
        const double swapSide = std::max(12.0, lineHeight(TileText::font(10, QFont::Bold)));
        categoryButton_ = QRectF(right - kCategoryButton, area.center().y() - kCategoryButton / 2, kCategoryButton,
                                 kCategoryButton);
        // A two-cell row leaves the result little room after a 50-point input. The input gives up
        // width first (down to kWideInputMinimum), then the result shrinks down to half size.
        const double resultW = textWidth(value, result_->text()) + 2;
        // The swap symbol and the three gaps around it: source to symbol, symbol to target, target
        // to category button.
        const double fixedW = kWideSpacing + swapSide + kWideSpacing + kWideSpacing;
        const double roomWithFullInput = categoryButton_.left() - x - kWideInputWidth - fixedW;
        // On a 160-point row with a 12-point symbol, 36 points are left for the result beside a
        // full input. A 50-point result takes 14 from the input, which becomes 36 wide; a 70-point
        // result would leave 16, so the input stops at 24.
        const double inputW = std::clamp(kWideInputWidth - std::max(0.0, resultW - roomWithFullInput),
                                         kWideInputMinimum, kWideInputWidth);
        // A unit label wider than the input pushes the symbol to the right instead of running
        // under it.
        const double sourceW = std::max(inputW, textWidth(abbr, fromAbbr));
        fromAbbr_ = QRectF(x, top, sourceW, abbrH);
        inputBox_ = QRectF(x, top + abbrH + 1, inputW, valueH);
        x += sourceW + kWideSpacing;
        swap_ = QRectF(x, area.center().y() - swapSide / 2, swapSide, swapSide);
        x += swapSide + kWideSpacing;
        // The target takes what it needs up to the gap before the category button. In the 70-point
        // case, with a short source label, 62 points remain and the result has to shrink. The
        // inner max keeps the width from going negative on a very narrow tile.
        const double targetW = std::min(std::max(textWidth(abbr, toAbbr), resultW),
                                        std::max(0.0, categoryButton_.left() - kWideSpacing - x));
        toAbbr_ = QRectF(x, top, targetW, abbrH);
        resultBox_ = QRectF(x, top + abbrH + 1, targetW, valueH);
        input_->setGeometry(inputBox_.toAlignedRect());
        result_->setGeometry(resultBox_.toAlignedRect());
        return;
    }

    // Large: chips, the conversion row and the summary line, centred as one column.
    const double chipH = lineHeight(chipFont(true)) + 2 * kChipPadY;
    const double menuH = lineHeight(menuFont()) + 2 * kMenuPadY;
    const double boxH = lineHeight(valueFont(false)) + 2 * kBoxPadY;
    // The row is as high as the taller of the swap circle and the menu-and-box column; the lower
    // one is centred in it.
    const double rowH = std::max(kSwapCircle, menuH + kColumnSpacing + boxH);
    const auto summaryText = UnitConverterWidget::summary(converter_);
    const double summaryH = lineHeight(summaryFont());
    // The summary counts only when there is one, so the whole column moves down a little when the
    // input stops being a number and back up when it is one again.
    const double totalH = chipH + kRowSpacing + rowH + (summaryText ? kRowSpacing + summaryH : 0);
    const QRectF inner = area.adjusted(0, kLargeInset, 0, -kLargeInset);
    double y = inner.center().y() - totalH / 2;

    // Chips: each gets its natural width, or an equal share of what the row leaves when they do
    // not all fit (they then drop their symbols, and their names share one size).
    const auto categories = ConversionCategories::all();
    const double symbolW = kChipSize;
    std::vector<double> widths;
    double natural = 0;
    for (const auto category : categories) {
        // The selected chip is measured in bold, so the natural widths depend on the selection.
        const double w = 2 * kChipPadX + symbolW + kChipGap
            + textWidth(chipFont(category == converter_.category), qs(ConversionCategories::toString(category)));
        widths.push_back(w);
        natural += w;
    }
    const double available = inner.width() - kChipSpacing * double(categories.size() - 1);
    compactChips_ = natural > available;
    if (compactChips_) {
        // With four chips on 160 points, the three gaps leave 148, or 37 for each chip.
        const double share = available / double(categories.size());
        for (double& w : widths)
            w = share;
        // The centring below uses this sum, so it must match the new widths; the row then starts
        // exactly at the left edge.
        natural = available;
    }
    double x = inner.center().x() - (natural + kChipSpacing * double(categories.size() - 1)) / 2;
    for (const double w : widths) {
        chips_.emplace_back(x, y, w, chipH);
        x += w + kChipSpacing;
    }
    y += chipH + kRowSpacing;

    // The two columns share what the circle and its two gaps leave: (160 - 28 - 12) / 2 = 60
    // points.
    const double columnW = std::max(0.0, (inner.width() - kSwapCircle - 2 * kLargeSpacing) / 2);
    const double columnTop = y + (rowH - (menuH + kColumnSpacing + boxH)) / 2;
    const auto menuRect = [&](double left, const QString& abbrText) {
        // Padding, text, a 2-point gap and the 7-point chevron. paintMenu() takes the same 9
        // points off the text, so the two must change together. A long label is limited to the
        // column's width.
        const double w = std::min(columnW, 2 * kMenuPadX + textWidth(menuFont(), abbrText) + 2 + 7);
        return QRectF(left + (columnW - w) / 2, columnTop, w, menuH);
    };
    const double sourceLeft = inner.left();
    const double targetLeft = inner.right() - columnW;
    fromMenu_ = menuRect(sourceLeft, fromAbbr);
    toMenu_ = menuRect(targetLeft, toAbbr);
    inputBox_ = QRectF(sourceLeft, columnTop + menuH + kColumnSpacing, columnW, boxH);
    resultBox_ = QRectF(targetLeft, columnTop + menuH + kColumnSpacing, columnW, boxH);
    swap_ = QRectF(inner.center().x() - kSwapCircle / 2, y + (rowH - kSwapCircle) / 2, kSwapCircle, kSwapCircle);
    y += rowH;
    if (summaryText)
        summary_ = QRectF(inner.left(), y + kRowSpacing, inner.width(), summaryH);
    // toAlignedRect() rounds outwards to whole pixels, so the widget is never smaller than the
    // computed box.
    input_->setGeometry(inputBox_.adjusted(kBoxPadX, kBoxPadY, -kBoxPadX, -kBoxPadY).toAlignedRect());
    result_->setGeometry(resultBox_.adjusted(kBoxPadX, kBoxPadY, -kBoxPadX, -kBoxPadY).toAlignedRect());
}

void UnitConverterView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    relayout();
}

void UnitConverterView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (wide_)
        paintWide(p);
    else
        paintLarge(p);
}

void UnitConverterView::paintSwap(QPainter& p, double symbolSize, bool circle)
{
    const Theme& t = theme();
    if (circle) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.accent.color(0.15));
        p.drawEllipse(swap_);
    }
    // Moves the origin to the centre so that the symbol turns about its own middle; restore()
    // keeps the rotation away from what is painted next. The hit area stays unrotated.
    p.save();
    p.translate(swap_.center());
    p.rotate(shownRotation_);
    const QRectF box(-swap_.width() / 2, -swap_.height() / 2, swap_.width(), swap_.height());
    Symbols::paint(p, box, sym("arrow.left.arrow.right"), t.accent.color(), symbolSize);
    p.restore();
}

// Paints only the labels, the symbol and the button; the number and the result are drawn by their
// widgets.
void UnitConverterView::paintWide(QPainter& p)
{
    const Theme& t = theme();
    const auto units = converter_.units();
    TileText::drawLine(p, fromAbbr_, qs(units[size_t(converter_.fromUnit)].abbr), abbrFont(), t.textSecondary.color());
    TileText::drawLine(p, toAbbr_, qs(units[size_t(converter_.toUnit)].abbr), abbrFont(), t.textSecondary.color());
    paintSwap(p, 10, false);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::white, 0.08));
    p.drawEllipse(categoryButton_);
    Symbols::paint(p, categoryButton_, UnitConverterWidget::symbol(converter_.category), t.textSecondary.color(), 11);
}

void UnitConverterView::paintMenu(QPainter& p, const QRectF& rect, int unit)
{
    const Theme& t = theme();
    fillCapsule(p, rect, withAlpha(Qt::white, 0.08));
    const QRectF content = rect.adjusted(kMenuPadX, kMenuPadY, -kMenuPadX, -kMenuPadY);
    // The chevron sits at the right end of the padded area, and the label gets the rest less a
    // 2-point gap.
    const QRectF chevron(content.right() - 7, content.top(), 7, content.height());
    TileText::drawLine(p, QRectF(content.left(), content.top(), std::max(0.0, content.width() - 9), content.height()),
                       qs(converter_.units()[size_t(unit)].abbr), menuFont(), t.textPrimary.color());
    Symbols::paint(p, chevron, sym("chevron.down"), t.textSecondary.color(), 7);
}

void UnitConverterView::paintLarge(QPainter& p)
{
    const Theme& t = theme();
    const auto categories = ConversionCategories::all();
    QFont compactFont;
    if (compactChips_ && !chips_.empty()) {
        QStringList names;
        for (const auto category : categories)
            names << qs(ConversionCategories::toString(category));
        // Fitted in bold, so the size found also suits the selected chip. The first chip's width
        // stands for all, because compact chips are equally wide.
        compactFont = TileText::commonFont(names, chipFont(true), chips_.front().width() - 2 * kCompactChipPadX, 0.75);
    }
    for (size_t i = 0; i < chips_.size() && i < categories.size(); ++i) {
        const bool selected = categories[i] == converter_.category;
        const QRectF chip = chips_[i];
        fillCapsule(p, chip, selected ? t.accent.color(0.2) : withAlpha(Qt::white, 0.04));
        const QColor ink = selected ? t.textPrimary.color() : t.textSecondary.color();
        if (compactChips_) {
            QFont font = compactFont;
            // Only the weight differs between chips; the shared size stays as fitted.
            font.setWeight(chipFont(selected).weight());
            TileText::drawLine(p, chip.adjusted(kCompactChipPadX, 0, -kCompactChipPadX, 0),
                               qs(ConversionCategories::toString(categories[i])), font, ink, Qt::AlignCenter);
            continue;
        }
        const QRectF content = chip.adjusted(kChipPadX, kChipPadY, -kChipPadX, -kChipPadY);
        const QString name = qs(ConversionCategories::toString(categories[i]));
        const QFont font = chipFont(selected);
        // Limits the name to what the symbol and its gap leave, so the pair stays inside the chip
        // when it is centred.
        const double nameW = std::min(textWidth(font, name), std::max(0.0, content.width() - kChipSize - kChipGap));
        // Symbol and name centred together in the chip.
        const double used = kChipSize + kChipGap + nameW;
        const double left = content.left() + std::max(0.0, (content.width() - used) / 2);
        Symbols::paint(p, QRectF(left, content.top(), kChipSize, content.height()),
                       UnitConverterWidget::symbol(categories[i]), ink, kChipSize);
        TileText::drawLine(p, QRectF(left + kChipSize + kChipGap, content.top(), nameW, content.height()), name, font,
                           ink, Qt::AlignLeft | Qt::AlignVCenter, 0.5);
    }
    paintMenu(p, fromMenu_, converter_.fromUnit);
    paintMenu(p, toMenu_, converter_.toUnit);
    fillRounded(p, inputBox_, 6, withAlpha(Qt::white, 0.06));
    fillRounded(p, resultBox_, 6, t.accent.color(0.08));
    paintSwap(p, 11, true);
    // Computed again from the converter; summary_ has room for it because refresh() laid out with
    // the same state.
    if (const auto line = UnitConverterWidget::summary(converter_))
        TileText::drawLine(p, summary_, *line, summaryFont(), t.textSecondary.color(0.7), Qt::AlignCenter);
}

// Tests against the rectangles of the last relayout(). The wide layout returns early, as it has no
// chips or menus.
UnitConverterView::Target UnitConverterView::targetAt(QPointF point) const
{
    if (swap_.contains(point))
        return Target::swap;
    if (wide_)
        return categoryButton_.contains(point) ? Target::category : Target::none;
    for (size_t i = 0; i < chips_.size(); ++i)
        if (chips_[i].contains(point))
            return Target(int(Target::chip0) + int(i));
    if (fromMenu_.contains(point))
        return Target::fromMenu;
    if (toMenu_.contains(point))
        return Target::toMenu;
    return Target::none;
}

void UnitConverterView::mousePressEvent(QMouseEvent* event)
{
    // A press only records its target; the action follows on release, if click_ hands a target
    // back.
    if (!click_.press(event, targetAt(event->position())))
        TileView::mousePressEvent(event);
}

void UnitConverterView::mouseReleaseEvent(QMouseEvent* event)
{
    if (const std::optional<Target> target = click_.release(event, targetAt(event->position())))
        activate(*target);
    else
        TileView::mouseReleaseEvent(event);
}

void UnitConverterView::activate(Target target)
{
    switch (target) {
    case Target::none: return;
    case Target::swap: swap(); return;
    case Target::category: stepCategory(); return;
    case Target::chip0:
    case Target::chip1:
    case Target::chip2:
    case Target::chip3: {
        const auto categories = ConversionCategories::all();
        const size_t index = size_t(int(target) - int(Target::chip0));
        // Guards the lookup in case there are fewer categories than chip targets.
        if (index < categories.size())
            chooseCategory(categories[index]);
        return;
    }
    case Target::fromMenu:
    case Target::toMenu: {
        const bool source = target == Target::fromMenu;
        QMenu* menu = buildUnitMenu(source, this);
        // popup() returns at once while the menu stays open, so the menu must live on the heap;
        // this attribute deletes it when it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(mapToGlobal((source ? fromMenu_ : toMenu_).bottomLeft().toPoint()));
        return;
    }
    }
}

// Builds the menu without opening it. Each entry carries its position in the current category's
// unit list, which is what chooseUnit() expects.
QMenu* UnitConverterView::buildUnitMenu(bool source, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    const auto units = converter_.units();
    for (size_t i = 0; i < units.size(); ++i) {
        // With the view as context object, the connection ends when the view is destroyed.
        menu->addAction(qs(units[i].name), this, [this, source, i] { chooseUnit(source, int(i)); });
    }
    return menu;
}

void UnitConverterView::swap()
{
    // Starts from the angle on screen, so a second swap during the spin goes on smoothly instead
    // of jumping.
    const double from = shownRotation_;
    converter_.swapUnits();
    // The target angle is read after swapUnits() has run.
    spin_->animate(from, converter_.swapRotation, 0.3, 0.6, [this](double degrees) {
        shownRotation_ = degrees;
        // Repaints just the symbol, with 2 points more on each side for its edges. swap_ is read
        // at each frame, so the area follows when the refresh() below moves it.
        update(swap_.toAlignedRect().adjusted(-2, -2, 2, 2));
    });
    refresh();
}

void UnitConverterView::stepCategory()
{
    converter_.nextCategory();
    refresh();
}

void UnitConverterView::chooseCategory(ConversionCategory category)
{
    converter_.selectCategory(category);
    refresh();
}

void UnitConverterView::chooseUnit(bool source, int index)
{
    // The index is checked against the current category, since units() is indexed with the stored
    // value without a check elsewhere. The negative test comes first because the cast would turn
    // -1 into a huge number.
    if (index < 0 || size_t(index) >= converter_.units().size())
        return;
    (source ? converter_.fromUnit : converter_.toUnit) = index;
    refresh();
}
