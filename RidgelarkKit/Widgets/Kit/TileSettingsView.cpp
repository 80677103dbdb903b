#include "Widgets/Kit/TileSettingsView.h"

#include "Theme/Fonts.h"
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Kit/TileView.h"

#include <QComboBox>
#include <QFontMetricsF>
#include <QBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <iterator>

TileSettingsView::TileSettingsView(const TileContext& env, WidgetInstance instance,
                                   WidgetDefinition::Commit commit, const QString& title, QWidget* parent)
    : QWidget(parent), env_(env), instance_(std::move(instance)), commit_(std::move(commit))
{
    setAttribute(Qt::WA_TranslucentBackground);
    column_ = new QVBoxLayout(this);
    // The view fits itself to the width it is given (see fitRows()).
    column_->setSizeConstraint(QLayout::SetNoConstraint);
    // It takes the width it is given, whatever its rows would like.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column_->setContentsMargins(16, 18, 16, 0);
    column_->setSpacing(8);

    title_ = new QLabel(title, this);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Fonts::rounded(kTitleSize, QFont::Bold));
    title_->setAlignment(Qt::AlignCenter);
    // A narrow side breaks the title between its words (see fitRows()).
    title_->setWordWrap(true);
    title_->setMinimumWidth(1);
    column_->addWidget(title_);
    column_->addStretch(1);

    if (env_.themeStore)
        connect(env_.themeStore, &ThemeStore::currentChanged, this, [this] {
            applyTheme();
            themeChanged();
        });
    applyTheme();
}

QString TileSettingsView::option(const QString& key, const QString& fallback) const
{
    return TileView::option(instance_, key, fallback);
}

const Theme& TileSettingsView::theme() const
{
    return currentTheme(env_.themeStore);
}

QComboBox* TileSettingsView::addPicker(const QString& label, const QString& key, const std::vector<Choice>& choices,
                                       const QString& fallback)
{
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    rows_.append(row);
    auto* text = new QLabel(label, this);
    text->setTextFormat(Qt::PlainText);
    text->setFont(Fonts::system(11));
    text->setMinimumWidth(1); // may be cut rather than widen the view
    labels_.append(text);
    auto* picker = new QComboBox(this);
    picker->setFont(Fonts::system(kPickerSizes[0]));
    picker->setFixedWidth(kPickerWidth);
    // Its size hint is the width that shows its longest choice whole.
    picker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker->setAccessibleName(label);
    for (const Choice& c : choices)
        picker->addItem(c.label, c.value);
    picker->setCurrentIndex(picker->findData(option(key, fallback)));
    // Only a choice of the user writes; showing the stored value does not.
    connect(picker, &QComboBox::activated, this,
            [this, picker, key](int index) { write(key, picker->itemData(index).toString()); });
    pickers_.append(picker);
    row->addWidget(text, 1);
    row->addWidget(picker);
    // Rows stand above the closing stretch.
    column_->insertLayout(column_->count() - 1, row);
    applyTheme();
    fitRows();
    return picker;
}

std::vector<WidgetInstance> TileSettingsView::writes(const WidgetInstance& instance, const QString& key,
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

void TileSettingsView::write(const QString& key, const QString& value)
{
    const std::vector<WidgetInstance> list = writes(instance_, key, value);
    instance_ = list.back();
    // A commit may lead the grid to replace this view; from here on only locals are touched.
    const WidgetDefinition::Commit commit = commit_;
    if (!commit)
        return;
    for (const WidgetInstance& w : list)
        commit(w);
}

void TileSettingsView::resizeEvent(QResizeEvent* event)
{
    fitRows();
    QWidget::resizeEvent(event);
}

// The rows keep their 16-point insets and 80-point pickers where the width allows. A narrow side
// gives up the insets first, then picker width down to what shows the longest choice. Where a
// label and its picker do not fit side by side, the picker stands under its label, and the
// pickers' font gets smaller until every choice shows whole. The title breaks between its words
// and gets smaller until its longest word fits.
void TileSettingsView::fitRows()
{
    const double available = width();
    for (double size = kTitleSize;; size -= 0.5) {
        const QFont font = Fonts::rounded(size, QFont::Bold);
        double word = 0;
        for (const QString& w : title_->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, QFontMetricsF(font).horizontalAdvance(w) + 2);
        if (word <= available || size <= kSmallestTitleSize) {
            if (title_->font() != font)
                title_->setFont(font);
            break;
        }
    }

    double label = 0;
    for (QLabel* l : labels_)
        label = std::max(label, QFontMetricsF(l->font()).horizontalAdvance(l->text()) + 2);
    // The width each picker needs for its longest choice, in the largest font that lets it show.
    // Last of all the pickers draw with narrower padding and arrow (kCompactSaving points less).
    double needed = 0;
    bool stacked = false;
    bool compact = false;
    for (double size : kPickerSizes) {
        for (QComboBox* p : pickers_)
            if (p->font() != Fonts::system(size))
                p->setFont(Fonts::system(size));
        needed = 0;
        for (QComboBox* p : pickers_)
            needed = std::max(needed, double(p->sizeHint().width()));
        // The hint is measured with the padding the pickers have now.
        if (compactPickers_)
            needed += kCompactSaving;
        stacked = available - label - kGap < std::max(needed, double(kNarrowestPicker));
        if (!stacked || needed <= available)
            break;
        compact = size == kPickerSizes[std::size(kPickerSizes) - 1] && needed - kCompactSaving <= available;
    }
    if (compact)
        needed -= kCompactSaving;
    if (compact != compactPickers_) {
        compactPickers_ = compact;
        applyTheme();
    }
    int picker = 0, inset = 0;
    if (!stacked) {
        picker = int(std::clamp(available - label - kGap, std::max(needed, double(kNarrowestPicker)),
                                std::max(needed, double(kPickerWidth))));
        inset = int(std::clamp((available - label - kGap - picker) / 2, 0.0, double(kInset)));
    } else {
        picker = int(std::min(available, std::max(needed, double(kPickerWidth))));
        inset = int(std::clamp((available - picker) / 2, 0.0, double(kInset)));
    }
    column_->setContentsMargins(inset, kTop, inset, 0);
    for (QBoxLayout* row : rows_) {
        row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        row->setSpacing(stacked ? 2 : kGap);
    }
    for (QComboBox* p : pickers_)
        p->setFixedWidth(picker);
    column_->activate();
    // Stacked rows and a title on more lines change the height the side asks for.
    updateGeometry();
}

namespace {

// `top` drawn over the opaque `below`.
QColor over(const QColor& top, const QColor& below)
{
    const double a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + below.redF() * (1 - a), top.greenF() * a + below.greenF() * (1 - a),
                            top.blueF() * a + below.blueF() * (1 - a));
}

double luminance(const QColor& c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

} // namespace

double TileSettingsView::contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TileSettingsView::SideColors TileSettingsView::sideColors(const Theme& theme)
{
    constexpr double kReadable = 4.5;
    SideColors out;
    QColor surface = theme.surface.color();
    surface.setAlphaF(1);
    out.side = over(theme.surfaceElevated.color(), surface);
    out.title = over(theme.textPrimary.color(), out.side);
    const QColor secondary = over(theme.textSecondary.color(), out.side);
    out.label = secondary;
    for (int step = 1; step <= 10 && contrast(out.label, out.side) < kReadable; ++step)
        out.label = mix(secondary, out.title, step / 10.0);
    return out;
}

void TileSettingsView::applyTheme()
{
    const Theme& t = theme();
    const SideColors colors = sideColors(t);
    const QString primary = colors.title.name(QColor::HexArgb);
    const QString secondary = colors.label.name(QColor::HexArgb);
    const QString separator = t.separator.color().name(QColor::HexArgb);
    const QString elevated = colors.side.name(QColor::HexArgb);
    const QString accent = t.accent.color().name(QColor::HexArgb);
    title_->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(primary));
    for (QLabel* l : labels_)
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(secondary));
    const QString picker = QStringLiteral(
        "QComboBox { color: %1; background: rgba(255,255,255,20); border: 1px solid %2; border-radius: 5px;"
        " padding: 1px %5px; min-height: 16px; }"
        "QComboBox::drop-down { border: none; width: %6px; }"
        "QComboBox QAbstractItemView { color: %1; background: %3; selection-background-color: %4;"
        " border: 1px solid %2; }")
                               .arg(primary, separator, elevated, accent)
                               .arg(compactPickers_ ? 3 : 6)
                               .arg(compactPickers_ ? 9 : 12);
    for (QComboBox* p : pickers_)
        p->setStyleSheet(picker);
}
