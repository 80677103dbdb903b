#pragma once
// A tile that keeps a list of a store and adds to it: its drawn buttons are tap areas recorded by
// each paint, and on the sizes that add it has an entry line, a frameless one-line field in the
// tiles' text style that takes the keyboard on a click and keeps it after Return, so one entry
// follows another. What an entry adds is the tile's own (entered()).
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileView.h"

class QLineEdit;

class TileEntryList : public TileView {
    Q_OBJECT
public:
    // Null on the sizes without an entry line.
    QLineEdit* field() const { return field_; }
    const TileTaps& taps() const { return taps_; }

protected:
    using TileView::TileView;

    // Makes the entry line, showing `placeholder` while empty; Return runs entered(). The tile
    // places it.
    void makeField(const QString& placeholder);
    // Return in the entry line, or the tile's add button.
    virtual void entered() = 0;

    void mousePressEvent(QMouseEvent* event) override;
    void themeChanged() override;

    TileTaps taps_;

private:
    QLineEdit* field_ = nullptr;
};
