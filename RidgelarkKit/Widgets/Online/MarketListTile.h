#pragma once
// What the stocks, crypto and currency tiles share: a header with a title and the edit button,
// a list of rows that scrolls with the wheel (no scroll bar) or, without rows, "Loading…" or
// "No data", and the editor popover with labelled fields and "Save".
#include "Widgets/Kit/ArrowPopover.h"
#include "Widgets/Kit/TileView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class TileSymbolButton;
class TileTextButton;
struct Theme;

// The editor: a column of labelled text fields and a small "Save" button in a popup window below
// the edit button. "Save" hands the field texts over and closes it; clicking outside or Escape
// closes it without saving. While it is open it holds the keyboard.
class ListEditorPopover : public ArrowPopover {
    Q_OBJECT
public:
    struct Field {
        QString label;
        QString placeholder;
        QString text;
    };
    // `saveOnReturn`: Return in a field saves like "Save".
    ListEditorPopover(const QList<Field>& fields, int width, bool saveOnReturn, const Theme& theme, KeyboardFocus* keyboard,
                      QWidget* parent = nullptr);

    QLineEdit* field(int index) const { return fields_.value(index); }
    TileTextButton* saveButton() const { return save_; }
    // What "Save" does: hands the texts over, then closes.
    void save();

signals:
    void saved(const QStringList& texts);

protected:
    // The first field takes the keyboard.
    void focusFirstField() override;

private:
    QList<QLineEdit*> fields_;
    TileTextButton* save_ = nullptr;
};

class MarketListTile : public TileView {
    Q_OBJECT
public:
    MarketListTile(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);
    ~MarketListTile() override;

    TileSymbolButton* editButton() const { return edit_; }
    ListEditorPopover* editor() const { return editor_; }
    bool editing() const { return editor_ != nullptr; }
    // Opens the editor filled from the store, or closes it without saving.
    void setEditing(bool editing);
    // "Loading…" or "No data" while there are no rows; empty while rows are listed.
    QString emptyText() const;
    // How far the rows are scrolled, and how far they can be.
    double scrollOffset() const { return scroll_; }
    double scrollLimit() const;
    // The rows drawn: as many whole rows as the list has room for, from the first shown one on.
    int shownRows() const;
    int firstShownRow() const;
    // Where row `row` is drawn (one of the shown rows), inside the list's area under the header.
    QRectF rowRect(int row) const;
    QRectF listRect() const;

protected:
    virtual QString title() const = 0;
    virtual QFont titleFont() const = 0;
    virtual QColor titleColor(const Theme& theme) const;
    virtual int rowCount() const = 0;
    virtual bool isLoading() const = 0;
    virtual double rowHeight() const = 0;
    virtual double rowSpacing() const { return 4; }
    virtual void paintRow(QPainter& painter, const QRectF& rect, int row, const Theme& theme) const = 0;
    virtual QList<ListEditorPopover::Field> editorFields() const = 0;
    virtual int editorWidth() const = 0;
    virtual bool savesOnReturn() const = 0;
    virtual void save(const QStringList& texts) = 0;
    // Called each time the tile comes on screen.
    virtual void refreshStore() = 0;
    // The store published a change.
    void contentChanged();
    bool isTall() const { return tileSize() == WidgetSize::tall; }

    void appeared() override;
    void disappeared() override;
    void themeChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double headerHeight() const;

    TileSymbolButton* edit_ = nullptr;
    QPointer<ListEditorPopover> editor_;
    double scroll_ = 0;
};

namespace MarketRows {
// The width `text` takes in `font`.
double width(const QString& text, const QFont& font);
// Draws the direction mark and the text after it, leading-aligned in `rect`; returns nothing.
void drawChange(QPainter& painter, const QRectF& rect, const QString& arrow, double arrowSize, double spacing,
                const QString& text, const QFont& font, const QColor& color, double minimumScale = 1.0);
// A row of a one-column tile: the symbol, the price and the change each on a line of their own,
// so that each keeps its whole text in the narrow column.
constexpr double kTallRowHeight = 36;
void drawTallRow(QPainter& painter, const QRectF& rect, const QString& symbol, const QString& price, const QString& arrow,
                 const QString& change, const QColor& primary, const QColor& tint);
}
