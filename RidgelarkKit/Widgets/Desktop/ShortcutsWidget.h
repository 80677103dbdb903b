#pragma once
// The shortcuts tile ("shortcuts"): one row per pinned shortcut (run it, or unpin it with the
// cross) and an "Add shortcut" button that asks for a name in a small dialog.
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QDialog>
#include <QPointer>

class QLineEdit;
class ShortcutsStore;

struct ShortcutsWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// The dialog that asks for the exact name of a shortcut to pin.
class AddShortcutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AddShortcutDialog(QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }

private:
    QLineEdit* field_ = nullptr;
};

class ShortcutsView : public TileView {
    Q_OBJECT
public:
    ShortcutsView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                  QWidget* parent = nullptr);

    const TileTaps& taps() const { return taps_; }
    // Opens the add dialog (it does not block); "Add" pins the field's text.
    void openAddDialog();
    AddShortcutDialog* addDialog() const { return dialog_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    ShortcutsStore* store_ = nullptr;
    TileTaps taps_;
    QPointer<AddShortcutDialog> dialog_;
};
