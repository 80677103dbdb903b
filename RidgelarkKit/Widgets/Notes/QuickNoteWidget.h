#pragma once
// The quick note tile ("note"): a multi-line editor of the one note the NotesStore keeps.
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

class NotesStore;
class QPlainTextEdit;

struct QuickNoteWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    // The note after an edit in the editor. The editor shows `stored` as `shown` (its line breaks
    // as line feeds, non-breaking spaces as spaces) and now holds `edited`; only the part the edit
    // changed is replaced, so everything else of the note keeps its exact characters.
    static QString applyEdit(const QString& stored, const QString& shown, const QString& edited);
};

class QuickNoteView : public TileView {
    Q_OBJECT
public:
    QuickNoteView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                  QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void themeChanged() override;

private:
    void showStoreText();

    NotesStore* store_ = nullptr;
    QPlainTextEdit* editor_ = nullptr;
    bool showing_ = false; // the editor is being filled from the store, not edited
    QString shown_;        // the editor's text when it last matched the note
    QString note_;         // that note
};
