#pragma once
// The countdown tile ("countdown"): whole days left in large rolling digits, the hours and
// minutes beyond them, the target's date and the title; "Reached 🎉" once the moment has come.
// The pencil button, or a double click on the content, opens the editor popover, whose edits the
// store saves at once. The tile redraws on the shared tick and on the store's changes.
#include "Widgets/Kit/ArrowPopover.h"
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Time/TimeTexts.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QPointer>
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"

#include <QWidget>

class CountdownStore;
class QDateTimeEdit;
class QLineEdit;
class RollingNumber;
class TileSymbolButton;
class TileTextButton;
struct Theme;

struct CountdownWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// The editor: a title field and a date-and-time picker bound to the store, and "Done". It is a
// popup window below the pencil button; clicking outside closes it, like "Done". While it is open
// the panel holds the keyboard and stays expanded.
class CountdownEditorPopover : public ArrowPopover {
    Q_OBJECT
public:
    CountdownEditorPopover(CountdownStore* store, const Theme& theme, KeyboardFocus* keyboard, QWidget* parent = nullptr);
    QLineEdit* titleField() const { return title_; }
    QDateTimeEdit* datePicker() const { return date_; }
    TileTextButton* doneButton() const { return done_; }

protected:
    // The title field takes the keyboard.
    void focusFirstField() override;

private:
    QPointer<CountdownStore> store_;
    QLineEdit* title_;
    QDateTimeEdit* date_;
    TileTextButton* done_;
};

class CountdownView : public TileView {
    Q_OBJECT
public:
    CountdownView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);
    ~CountdownView() override;

    // Days, hours and minutes left from the last tick to the store's target.
    TimeTexts::CountdownLeft remaining() const;
    bool editing() const { return editor_ != nullptr; }
    void setEditing(bool editing);
    CountdownEditorPopover* editor() const { return editor_; }
    TileSymbolButton* editButton() const { return edit_; }
    QString daysText() const;
    // The target's date as last drawn: its lines and where they stand.
    struct PaintedDate {
        TileText::Wrapped text;
        QRectF rect;
    };
    const PaintedDate& paintedDate() const { return paintedDate_; }

protected:
    void tick(const QDateTime&) override { refresh(); }
    void themeChanged() override { refresh(); }
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void refresh();
    double titleRowHeight() const;
    QString unitText() const;
    // The day count as last measured: its width in the tile's font (with 4 points to spare), and
    // the font it is drawn with in the number's view (`width` wide), with its metrics and the
    // width of the drawn count. Measured again when the count changes, fitted again when it or
    // the view's width changes.
    struct Digits {
        bool measured = false;
        QString text;
        double natural = 0;
        double lineHeight = 0;
        int width = -1;
        QFont font;
        double drawn = 0;
        double ascent = 0;
        double height = 0;
    };
    const Digits& measuredDigits();
    const Digits& fittedDigits();

    TileSymbolButton* edit_;
    RollingNumber* days_;
    QPointer<CountdownEditorPopover> editor_;
    QDateTime dateFor_;
    QString dateText_;
    PaintedDate paintedDate_;
    Digits digits_;
    // The texts as last drawn, laid out again only when they change.
    TextLine title_;
    TextLine unit_;
    TextLine reached_;
    TextLine hours_;
    TextLine date_; // the one-line date of the larger tiles, made smaller (down to 70 %) before it is cut
};
