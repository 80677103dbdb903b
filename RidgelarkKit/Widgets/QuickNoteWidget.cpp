/*
 * Shows one shared note in a plain-text editor and keeps editor and store in step in both
 * directions. Typing is handed to the store at once, and a change in the store comes back through
 * its signal and refills the editor. The showing_ flag and a text comparison stop the two
 * directions from feeding each other. A preview, or a tile without a store, leaves the constructor
 * before any of this is connected.
 */
#include "Widgets/QuickNoteWidget.h"

#include "Platform/KeyboardFocus.h"
#include "Services/NotesStore.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/TileText.h"

#include <QPlainTextEdit>
#include <QScrollBar>

WidgetMetadata QuickNoteWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("note");
    m.displayName = QStringLiteral("Quick Note");
    m.symbol = sym("note.text");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition QuickNoteWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = [](const AppEnvironment& env, WidgetSize size, const std::optional<WidgetInstance>& instance,
                    QWidget* parent) -> QWidget* { return new QuickNoteView(env, size, instance, parent); };
    return d;
}

QuickNoteView::QuickNoteView(const AppEnvironment& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent), store_(env.notes)
{
    editor_ = new QPlainTextEdit(this);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(TileText::font(12));
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->document()->setDocumentMargin(0);
    // Needs editor_ to exist, since it sets the style sheet on it.
    themeChanged();
    // A gallery preview shows an empty editor and neither reads nor writes the note.
    if (isPreview() || !store_) {
        editor_->setReadOnly(true);
        editor_->setFocusPolicy(Qt::NoFocus);
        return;
    }
    KeyboardFocus::attach(editor_);
    // The editor is filled before either signal is connected, so this first fill reaches no
    // handler.
    store_->open();
    showStoreText();
    connect(store_, &NotesStore::textChanged, this, [this] {
        // After the user types, the store already holds the editor's text. Refilling then would
        // throw the cursor to the start and clear the undo history, so equal texts are left alone.
        if (editor_->toPlainText() != store_->text())
            showStoreText();
    });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!showing_)
            store_->setText(editor_->toPlainText());
    });
}

// setPlainText emits textChanged before it returns, so the flag is up for exactly that call and
// the handler doesn't write the store's own text back to it.
void QuickNoteView::showStoreText()
{
    showing_ = true;
    editor_->setPlainText(store_->text());
    showing_ = false;
}

void QuickNoteView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    editor_->setGeometry(rect().adjusted(6, 6, -6, -6));
}

void QuickNoteView::themeChanged()
{
    const Theme& t = theme();
    // HexArgb writes #AARRGGBB and so keeps the alpha of both colours; the default name format
    // would drop it.
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1;"
                                          " selection-background-color: %2; }")
                               .arg(t.textPrimary.color().name(QColor::HexArgb), t.accent.color(0.5).name(QColor::HexArgb)));
}
