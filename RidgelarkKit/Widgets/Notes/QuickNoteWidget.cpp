#include "Widgets/Notes/QuickNoteWidget.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Services/Notes/NotesStore.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Kit/TileText.h"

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
    d.makeView = makeViewOf<QuickNoteView>();
    return d;
}

QString QuickNoteWidget::applyEdit(const QString& stored, const QString& shown, const QString& edited)
{
    // The edit: what lies between the common start and the common end of the two editor texts.
    qsizetype head = 0;
    const qsizetype most = std::min(shown.size(), edited.size());
    while (head < most && shown[head] == edited[head])
        ++head;
    qsizetype tail = 0;
    while (tail < most - head && shown[shown.size() - 1 - tail] == edited[edited.size() - 1 - tail])
        ++tail;

    // Where a position of the shown text lies in the stored one: a stored CR LF shows as one line
    // feed, every other character as one character.
    auto storedIndex = [&stored, &shown](qsizetype shownIndex) {
        qsizetype s = 0;
        for (qsizetype i = 0; i < shownIndex && s < stored.size(); ++i) {
            if (stored[s] == QLatin1Char('\r') && s + 1 < stored.size() && stored[s + 1] == QLatin1Char('\n') &&
                shown[i] == QLatin1Char('\n'))
                s += 2;
            else
                ++s;
        }
        return std::min(s, stored.size());
    };
    const qsizetype from = storedIndex(head);
    const qsizetype to = storedIndex(shown.size() - tail);
    if (to < from)
        return edited;
    return stored.left(from) + edited.mid(head, edited.size() - head - tail) + stored.mid(to);
}

QuickNoteView::QuickNoteView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent), store_(notesOf(env).notes)
{
    editor_ = new QPlainTextEdit(this);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setFont(TileText::font(12));
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff); // it still scrolls with the wheel and the cursor
    // Lines wrap at the tile's width, yet a space typed at the end of a full line puts the cursor
    // past the edge, and the editor would scroll sideways to show it, hiding the first letters of
    // every line: the text stays where it is.
    QScrollBar* sideways = editor_->horizontalScrollBar();
    connect(sideways, &QScrollBar::valueChanged, this, [sideways](int value) {
        if (value != 0)
            sideways->setValue(0);
    });
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setAutoFillBackground(false);
    editor_->document()->setDocumentMargin(0);
    themeChanged();
    // A gallery preview shows an empty editor and neither reads nor writes the note.
    if (isPreview() || !store_) {
        editor_->setReadOnly(true);
        editor_->setFocusPolicy(Qt::NoFocus);
        return;
    }
    if (env.keyboard)
        env.keyboard->attach(editor_);
    store_->open();
    showStoreText();
    connect(store_, &NotesStore::textChanged, this, [this] {
        // A change made elsewhere (another note tile) is shown; our own edits are there already.
        if (store_->text() != note_)
            showStoreText();
    });
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (showing_)
            return;
        const QString edited = editor_->toPlainText();
        note_ = QuickNoteWidget::applyEdit(note_, shown_, edited);
        shown_ = edited;
        store_->setText(note_);
    });
}

void QuickNoteView::showStoreText()
{
    showing_ = true;
    note_ = store_->text();
    editor_->setPlainText(note_);
    shown_ = editor_->toPlainText();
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
    editor_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: none; color: %1;"
                                          " selection-background-color: %2; }")
                               .arg(t.textPrimary.color().name(QColor::HexArgb), t.accent.color(0.5).name(QColor::HexArgb)));
}
