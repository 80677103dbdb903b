#pragma once
// A pop-up menu picker of the settings page: a compact button that shows the label of the
// selected item with an up-down chevron; clicking it opens a menu of all items with a check mark
// at the selected one. Picking an item emits picked(index); the owner writes the setting and
// shows what it reads back with setCurrentIndex(). The menu is a QMenu, which the notch keeps
// open beneath it.
#include "Theme/ThemedControl.h"
#include <QAbstractButton>
#include <QStringList>

class QMenu;

class SettingsMenuPicker : public ThemedControl<QAbstractButton> {
    Q_OBJECT
public:
    explicit SettingsMenuPicker(ThemeStore* store, QWidget* parent = nullptr);

    void setItems(const QStringList& labels);
    QStringList items() const { return items_; }
    // -1: no item is selected (the button then shows no label).
    void setCurrentIndex(int index);
    int currentIndex() const { return current_; }
    QString currentText() const;

    // The menu while it is open or was last opened; built on demand.
    QMenu* menu();
    // Opens the menu below the button.
    void openMenu();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void picked(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuildMenu();

    QStringList items_;
    int current_ = -1;
    QMenu* menu_ = nullptr;
};
