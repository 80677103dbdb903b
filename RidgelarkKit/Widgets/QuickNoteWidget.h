#pragma once
// The quick note tile ("note"): a multi-line editor of the one note the NotesStore keeps.
#include "Widgets/TileView.h"
#include "Widgets/WidgetMetadata.h"

class NotesStore;
class QPlainTextEdit;

struct QuickNoteWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class QuickNoteView : public TileView {
    Q_OBJECT
public:
    QuickNoteView(const AppEnvironment& env, WidgetSize size, std::optional<WidgetInstance> instance,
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
};
