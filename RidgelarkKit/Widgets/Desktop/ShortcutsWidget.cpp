/*
 * Paints the pinned shortcuts as rows and turns presses on them into calls on the desktop's
 * ShortcutsStore. Each paint lays down the tap areas together with the pixels, so a press is
 * matched against the rows last drawn. Running and unpinning go straight to the store, and its
 * namesChanged signal schedules the next paint. Adding takes a detour through a dialog that does
 * not block and hands its text to the store when accepted. A preview, or a desktop without a
 * store, shows just the add row and opens no dialog.
 */
#include "Widgets/Desktop/ShortcutsWidget.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Services/Desktop/ShortcutsStore.h"
#include "Theme/PopoverPlacement.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Kit/TileText.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr double kPadding = 4;
constexpr double kRowGap = 5;
} // namespace

WidgetMetadata ShortcutsWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("shortcuts");
    m.displayName = QStringLiteral("Shortcuts");
    m.symbol = sym("square.stack.3d.up");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition ShortcutsWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<ShortcutsView>();
    return d;
}

AddShortcutDialog::AddShortcutDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Add Shortcut"));
    auto* column = new QVBoxLayout(this);
    auto* message = new QLabel(QStringLiteral("Add Shortcut"), this);
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
    message->setTextFormat(Qt::PlainText);
    column->addWidget(message);
    auto* info = new QLabel(QStringLiteral("Enter the exact name of a shortcut to pin."), this);
    info->setTextFormat(Qt::PlainText);
    column->addWidget(info);
    field_ = new QLineEdit(this);
    field_->setFixedSize(240, 24);
    column->addWidget(field_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    add->setDefault(true);
    buttons->addWidget(add);
    buttons->addWidget(cancel);
    column->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

ShortcutsView::ShortcutsView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent), store_(desktopOf(env).shortcuts)
{
    // Returning here leaves store_ unused: paintEvent then takes an empty name list, so no row
    // captures the store, and openAddDialog makes the same test.
    if (!store_ || isPreview())
        return;
    store_->open();
    // The view is the receiver, so Qt drops the connection when either side is destroyed.
    connect(store_, &ShortcutsStore::namesChanged, this, qOverload<>(&QWidget::update));
}

void ShortcutsView::openAddDialog()
{
    if (!store_ || isPreview())
        return;
    // dialog_ is a QPointer and turns null once the closed dialog has deleted itself, so a press
    // during that time raises the open dialog and a later one builds a new one.
    if (dialog_) {
        dialog_->raise();
        return;
    }
    // A dialog of the panel's window that outlives the tile (the panel may collapse while it is
    // open) and stands above the panel; it takes the keyboard while it is there and gives it back
    // when it closes.
    dialog_ = new AddShortcutDialog(nullptr);
    PopoverPlacement::standAbovePanel(dialog_, this);
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    // The handler below may run after the tile is gone. It therefore captures guarded copies
    // instead of `this`, and each turns null if its object dies first.
    QPointer<ShortcutsStore> store(store_);
    QPointer<KeyboardFocus> keyboard(env().keyboard);
    AddShortcutDialog* dialog = dialog_;
    // finished comes for Add, Cancel and closing the window alike, so the keyboard is released on
    // each of these paths while the text is used for Add alone. Deletion on close is deferred to
    // the event loop, so the field can still be read here.
    connect(dialog, &QDialog::finished, dialog, [dialog, store, keyboard](int result) {
        if (result == QDialog::Accepted && store)
            store->add(dialog->field()->text());
        if (keyboard)
            keyboard->release(dialog->field());
    });
    dialog->show();
    if (keyboard)
        keyboard->request(dialog->field());
}

void ShortcutsView::mousePressEvent(QMouseEvent* event)
{
    if (!taps_.tap(event->position()))
        TileView::mousePressEvent(event);
}

void ShortcutsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Without this, each repaint would add the areas a second time, and those of unpinned rows
    // would stay live.
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QStringList names = store_ && !isPreview() ? store_->names() : QStringList();
    // The rows and the add row fit the tile: where they would not at 12 points with 5 between
    // them (two shortcuts on the wide tile), the gaps close up first, then the text gets smaller.
    double size = 12, gap = kRowGap;
    const auto fits = [&] {
        const double rows = names.size() + 1;
        return rows * QFontMetricsF(TileText::font(size)).height() + (rows - 1) * gap <= r.height();
    };
    // The first try that fits wins; if none does, size 10 with gap 2 stays and the clip cuts the
    // overflow. The first pair spells out its type so that the bare braces after it can be
    // deduced.
    for (const auto& [s, g] : {std::pair{12.0, kRowGap}, {12.0, 2.0}, {11.0, 2.0}, {10.0, 2.0}}) {
        size = s;
        gap = g;
        if (fits())
            break;
    }
    const QFont font = TileText::font(size);
    const QFont addFont = TileText::font(size, QFont::Medium);
    const double line = QFontMetricsF(font).height();
    const double symbolWidth = 14;

    p.save();
    p.setClipRect(QRectF(rect()));
    double y = r.top();
    for (const QString& name : names) {
        const QRectF row(r.left(), y, r.width(), line);
        y += line + gap;
        const QRectF remove(row.right() - symbolWidth, row.top(), symbolWidth, line);
        const QRectF play(row.left(), row.top(), symbolWidth, line);
        // On a row 140 wide the label runs from 18 to 120, 4 after the play symbol and 6 before
        // the cross. The lower bound keeps a very narrow row from giving a negative width.
        const QRectF label(play.right() + 4, row.top(), std::max(0.0, remove.left() - 6 - play.right() - 4), line);
        Symbols::paint(p, play, sym("play.fill"), t.textPrimary.color(), 12);
        TileText::drawLine(p, label, name, font, t.textPrimary.color());
        Symbols::paint(p, remove, sym("xmark.circle.fill"), t.textSecondary.color(), 12);
        taps_.add(QRectF(row.left(), row.top(), remove.left() - 6 - row.left(), line), [this, name] { store_->run(name); });
        // The cross's area grows by 3 to the left while the run area ends 6 before the cross, so 3
        // points between them belong to neither.
        taps_.add(remove.adjusted(-3, -2, 3, 2), [this, name] { store_->remove(name); });
    }
    const QRectF add(r.left(), y, r.width(), line);
    const QRectF plus(add.left(), add.top(), symbolWidth, line);
    Symbols::paint(p, plus, sym("plus"), t.textSecondary.color(), 12);
    const QString addText = QStringLiteral("Add shortcut");
    const double addWidth = QFontMetricsF(addFont).horizontalAdvance(addText);
    const QRectF addLabel(plus.right() + 4, add.top(), std::min(addWidth + 1, std::max(0.0, add.right() - plus.right() - 4)), line);
    TileText::drawLine(p, addLabel, addText, addFont, t.textSecondary.color());
    // The area ends with the text, so the empty rest of the add row does not open the dialog.
    taps_.add(QRectF(add.left(), add.top(), addLabel.right() - add.left(), line), [this] { openAddDialog(); });
    p.restore();
}
