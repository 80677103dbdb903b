#pragma once
// The base of a kind's settings side (the back of a turned tile): a centred title, rows of a label
// and a picker, and the write rule for the kind's options. Each choice of the user writes its
// option into a copy of the instance and hands it to the commit function, which stores it in the
// layout and saves grid.json; showing a stored value writes nothing.
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Kit/WidgetInstance.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <QList>
#include <QWidget>
#include <vector>

class QBoxLayout;
class QComboBox;
class QLabel;
class QVBoxLayout;
struct Theme;

class TileSettingsView : public QWidget {
    Q_OBJECT
public:
    struct Choice {
        QString label;
        QString value;
    };

    TileSettingsView(const TileContext& env, WidgetInstance instance, WidgetDefinition::Commit commit,
                     const QString& title, QWidget* parent = nullptr);

    const WidgetInstance& instance() const { return instance_; }
    QString option(const QString& key, const QString& fallback = QString()) const;
    const Theme& theme() const;

    // The write of one option: when the instance has no settings map, the instance is first
    // committed with an empty one; then the entry is set and the instance committed again.
    // Returns the written instances in order.
    static std::vector<WidgetInstance> writes(const WidgetInstance& instance, const QString& key, const QString& value);

    // The colours of the settings side. The side is an opaque dark glass in the theme's colours
    // (its raised tint over its surface), so neither the tile's front nor its neighbours show
    // through. Title and picker texts are the primary text; labels the secondary text, drawn
    // nearer the primary one where it would fall short of a 4.5:1 contrast with the side.
    struct SideColors {
        QColor side;
        QColor title;
        QColor label;
    };
    static SideColors sideColors(const Theme& theme);
    // The contrast ratio of two colours, from 1 (equal) to 21 (black and white); alpha is ignored.
    static double contrast(const QColor& a, const QColor& b);

protected:
    // Adds a row "label  [picker]" for option `key`. A stored value the picker does not offer
    // shows as no selection.
    QComboBox* addPicker(const QString& label, const QString& key, const std::vector<Choice>& choices,
                         const QString& fallback);
    // Writes option `key` and commits it (see writes()).
    void write(const QString& key, const QString& value);
    // The column the rows stand in, for controls of the kind's own; it ends with a stretch.
    QVBoxLayout* column() const { return column_; }
    // Runs after the theme changed, after the title, labels and pickers took its colours.
    virtual void themeChanged() {}

    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTheme();
    void fitRows();

    static constexpr double kTitleSize = 12;
    static constexpr double kSmallestTitleSize = 9;
    static constexpr double kPickerSizes[] = {10, 9, 8};
    static constexpr int kPickerWidth = 80;
    static constexpr int kNarrowestPicker = 56;
    static constexpr int kGap = 6;
    // What the compact pickers' narrower padding (3 points a side, not 6) and arrow (9, not 12) save.
    static constexpr double kCompactSaving = 2 * 3 + 3;
    static constexpr int kInset = 16;
    static constexpr int kTop = 18;

    TileContext env_;
    WidgetInstance instance_;
    WidgetDefinition::Commit commit_;
    QVBoxLayout* column_ = nullptr;
    QLabel* title_ = nullptr;
    QList<QLabel*> labels_;
    QList<QComboBox*> pickers_;
    QList<QBoxLayout*> rows_;
    bool compactPickers_ = false;
};
