/*
 * Lays out and drives a list tile whose title, rows and data come from a subclass through virtual
 * methods. Scrolling, row placement and painting share one pixel offset, which is turned into a
 * whole first row whenever it is read, so it has to be clamped again when the row count or the
 * tile's size changes. The editor popover exists only while it is open: it is built on demand,
 * hands its texts over by signal and is dropped when it reports that it closed. The drawing
 * helpers at the end serve the rows that subclasses paint.
 */
#include "Widgets/Online/MarketListTile.h"

#include "Theme/Fonts.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileScroll.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Time/TimeTileParts.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace {
constexpr int kInset = 10;
constexpr double kEditSide = 14;
} // namespace

// ---------------------------------------------------------------------------------------------
// Editor

ListEditorPopover::ListEditorPopover(const QList<Field>& fields, int width, bool saveOnReturn, const Theme& theme,
                                     KeyboardFocus* keyboard, QWidget* parent)
    : ArrowPopover(theme, keyboard, parent)
{
    auto* column = new QVBoxLayout(this);
    // The top margin is larger by the arrow's height, so the first label starts below the arrow.
    column->setContentsMargins(kInset, kInset + static_cast<int>(arrowHeight), kInset, kInset);
    column->setSpacing(6);
    for (const Field& f : fields) {
        auto* label = new QLabel(f.label, this);
        // Plain text keeps QLabel from reading markup into a label.
        label->setTextFormat(Qt::PlainText);
        label->setFont(Fonts::system(10));
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, theme.textSecondary.color());
        label->setPalette(pal);
        column->addWidget(label);
        auto* edit = new QLineEdit(this);
        edit->setPlaceholderText(f.placeholder);
        edit->setText(f.text);
        // The field fills the popover between both insets: a width of 200 leaves 180.
        edit->setFixedWidth(width - 2 * kInset);
        column->addWidget(edit);
        if (saveOnReturn)
            connect(edit, &QLineEdit::returnPressed, this, &ListEditorPopover::save);
        // Fields are kept in the order they were given; save() and its receiver rely on that order
        // to tell the texts apart.
        fields_ << edit;
    }
    save_ = new TileTextButton(QStringLiteral("Save"), Fonts::system(11, QFont::Medium), theme.accent.color(), this);
    column->addWidget(save_, 0, Qt::AlignLeft);
    connect(save_, &QAbstractButton::clicked, this, &ListEditorPopover::save);
    setFixedWidth(width);
}

// Collects the texts as typed, without checking them; the receiver of saved() decides what they
// mean.
void ListEditorPopover::save()
{
    QStringList texts;
    for (QLineEdit* f : fields_)
        texts << f->text();
    // The texts go out before the close, because closing makes the tile let go of this popover.
    emit saved(texts);
    close();
}

void ListEditorPopover::focusFirstField()
{
    if (!fields_.isEmpty())
        fields_.first()->setFocus(Qt::PopupFocusReason);
}

// ---------------------------------------------------------------------------------------------
// Tile

MarketListTile::MarketListTile(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    edit_ = new TileSymbolButton(sym("slider.horizontal.3"), 10, theme().textSecondary.color(), kEditSide, this);
    connect(edit_, &QAbstractButton::clicked, this, [this] { setEditing(true); });
}

// The popover is created without a parent, so Qt's deletion of children does not reach it and the
// tile has to give it up itself.
MarketListTile::~MarketListTile()
{
    if (editor_)
        editor_->discard();
}

// Does nothing when the state already matches. That keeps a tile to one popover at a time and
// means editor_ is set whenever the closing branch is reached.
void MarketListTile::setEditing(bool editing)
{
    if (editing == this->editing())
        return;
    if (!editing) {
        // editor_ is not cleared here: the handler of the closed signal does it, the same way as
        // when the popover closes by itself.
        editor_->close();
        return;
    }
    // A gallery preview edits nothing.
    if (isPreview())
        return;
    // The fields are filled once, at this moment; a later change in the store does not alter the
    // texts of an open editor.
    editor_ = new ListEditorPopover(editorFields(), editorWidth(), savesOnReturn(), theme(), env().keyboard, nullptr);
    connect(editor_, &ListEditorPopover::saved, this, [this](const QStringList& texts) { save(texts); });
    connect(editor_, &ListEditorPopover::closed, this, [this] {
        // Deletion is deferred because the popover is still emitting the signal that runs this
        // handler. Clearing the pointer right away makes editing() false at once, so the editor
        // can be opened again before the old one is gone.
        if (editor_)
            editor_->deleteLater();
        editor_ = nullptr;
    });
    editor_->present(edit_, env().screens);
}

QString MarketListTile::emptyText() const
{
    if (rowCount() > 0)
        return {};
    return isLoading() ? QStringLiteral("Loading\u2026") : QStringLiteral("No data");
}

QColor MarketListTile::titleColor(const Theme& theme) const
{
    return theme.textSecondary.color();
}

// The header is as high as the title's font needs, but never lower than the edit button.
double MarketListTile::headerHeight() const
{
    return std::max(kEditSide, QFontMetricsF(titleFont()).height());
}

QRectF MarketListTile::listRect() const
{
    const double top = headerHeight() + 4;
    // A tile shorter than its header gets an empty list area instead of a negative height.
    return QRectF(0, top, width(), std::max(0.0, height() - top));
}

// Counts the whole rows that fit. The last row needs no gap after it, so one spacing is added to
// the height before dividing: 96 high with rows of 16 and gaps of 4 gives (96 + 4) / 20 = 5 rows.
// At least one row is shown if there are rows at all, even when it does not fit.
int MarketListTile::shownRows() const
{
    const int n = rowCount();
    const double step = rowHeight() + rowSpacing();
    const int fit = step > 0 ? int(std::floor((listRect().height() + rowSpacing()) / step)) : n;
    return std::clamp(fit, std::min(n, 1), n);
}

// Rounds the offset to the nearest row: with a step of 20, an offset of 29 still starts at row 1
// and 30 starts at row 2. The upper bound keeps the last page full.
int MarketListTile::firstShownRow() const
{
    const double step = rowHeight() + rowSpacing();
    const int first = step > 0 ? int(std::lround(scroll_ / step)) : 0;
    return std::clamp(first, 0, std::max(0, rowCount() - shownRows()));
}

// Places rows relative to the first shown one, which therefore stands exactly at the top of the
// list. A row before it would land over the header.
QRectF MarketListTile::rowRect(int row) const
{
    const QRectF list = listRect();
    const double step = rowHeight() + rowSpacing();
    return QRectF(list.left(), list.top() + (row - firstShownRow()) * step, list.width(), rowHeight());
}

// The list shows whole rows only: it scrolls by rows, as far as the last row standing at the
// bottom of the rows that fit.
double MarketListTile::scrollLimit() const
{
    // With 8 rows, 5 of them shown and a step of 20, the limit is 60: row 3 comes first and row 7
    // last.
    return std::max(0, rowCount() - shownRows()) * (rowHeight() + rowSpacing());
}

// A shorter list may end before the current offset, so the offset is pulled back before the
// repaint.
void MarketListTile::contentChanged()
{
    scroll_ = std::clamp(scroll_, 0.0, scrollLimit());
    update();
}

void MarketListTile::appeared()
{
    refreshStore();
}

// The popover is a window of its own and does not go away with the tile. Closing it here drops the
// unsaved texts.
void MarketListTile::disappeared()
{
    if (editor_)
        editor_->close();
}

void MarketListTile::themeChanged()
{
    // The button holds on to the colour it was given, while paintEvent() reads the theme afresh
    // each time.
    edit_->setColor(theme().textSecondary.color());
}

void MarketListTile::resizeEvent(QResizeEvent* event)
{
    const double h = headerHeight();
    edit_->setGeometry(QRectF(width() - kEditSide, (h - kEditSide) / 2, kEditSide, kEditSide).toRect());
    // A taller tile fits more rows, which lowers the limit.
    scroll_ = std::clamp(scroll_, 0.0, scrollLimit());
    TileView::resizeEvent(event);
}

void MarketListTile::wheelEvent(QWheelEvent* event)
{
    // When there is nothing to scroll here, the event goes on to the base class and the tile is
    // not repainted.
    if (!TileScroll::scrollBy(scroll_, event, scrollLimit())) {
        TileView::wheelEvent(event);
        return;
    }
    update();
    event->accept();
}

void MarketListTile::paintEvent(QPaintEvent*)
{
    const Theme& t = theme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double h = headerHeight();
    // A one-column tile draws the title a little smaller rather than cut it.
    TileText::drawLine(p, QRectF(0, 0, std::max(0.0, width() - kEditSide - 4), h), title(), titleFont(), titleColor(t),
                       Qt::AlignLeft | Qt::AlignVCenter, 0.8);

    const QRectF list = listRect();
    const int n = rowCount();
    if (n == 0) {
        TileText::drawLine(p, list, emptyText(), Fonts::system(10), t.textSecondary.color(), Qt::AlignCenter);
        return;
    }
    const int first = firstShownRow();
    for (int i = first; i < std::min(n, first + shownRows()); ++i)
        paintRow(p, rowRect(i), i, t);
}

// ---------------------------------------------------------------------------------------------

double MarketRows::width(const QString& text, const QFont& font)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

void MarketRows::drawChange(QPainter& painter, const QRectF& rect, const QString& arrow, double arrowSize, double spacing,
                            const QString& text, const QFont& font, const QColor& color, double minimumScale)
{
    // The icon font leaves a margin around each glyph: drawn a little larger, the arrow has the
    // weight of the text beside it while keeping its place.
    const double glyph = arrowSize * 1.3;
    // The enlarged glyph is centred on the arrow's nominal square: a size of 8 is drawn at 10.4,
    // starting 1.2 to the left of the rect, with its centre still 4 from the edge.
    Symbols::paint(painter, QRectF(rect.left() + arrowSize / 2 - glyph / 2, rect.center().y() - glyph / 2, glyph, glyph), arrow,
                   color, glyph);
    // The text is placed by the nominal size, so callers can reckon its start as arrow size plus
    // spacing, for example 8 + 2 = 10.
    const double x = rect.left() + arrowSize + spacing;
    TileText::drawLine(painter, QRectF(x, rect.top(), std::max(0.0, rect.right() - x), rect.height()), text, font, color,
                       Qt::AlignLeft | Qt::AlignVCenter, minimumScale);
}

// The three lines are 13, 12 and 11 high and add up to kTallRowHeight; a change to one of them has
// to be carried over to that constant and to the offsets below.
void MarketRows::drawTallRow(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& price,
                             const QString& arrow, const QString& change, const QColor& primary, const QColor& tint)
{
    TileText::drawLine(painter, QRectF(rect.left(), rect.top(), rect.width(), 13), symbol, Fonts::system(11, QFont::DemiBold),
                       primary, Qt::AlignLeft | Qt::AlignVCenter, 0.7);
    TileText::drawLine(painter, QRectF(rect.left(), rect.top() + 13, rect.width(), 12), price, Fonts::rounded(10), primary,
                       Qt::AlignLeft | Qt::AlignVCenter, 0.7);
    drawChange(painter, QRectF(rect.left(), rect.top() + 25, rect.width(), 11), arrow, 7, 3, change,
               Fonts::system(9, QFont::DemiBold), tint, 0.7);
}
