#pragma once
// The daily habits tile ("daily_habits"): today's progress through the shared habit list, with
// check and remove buttons and an add field. The list lives in the DailyHabitsStore; the tile
// keeps only the text being typed.
#include "Theme/Spring.h"
#include "Widgets/Kit/TileEntryList.h"
#include "Widgets/Grid/WidgetMetadata.h"

class DailyHabitsStore;

struct DailyHabitsWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    // Rows shown: 3 on the wide tile, 6 on the others with the full layout.
    static int rowLimit(WidgetSize size) { return size == WidgetSize::wide ? 3 : 6; }
    // Whether rows have remove buttons and the add row shows.
    static bool editable(WidgetSize size) { return size != WidgetSize::wide && size != WidgetSize::small; }
};

class DailyHabitsView : public TileEntryList {
    Q_OBJECT
public:
    DailyHabitsView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                    QWidget* parent = nullptr);

    // Adds the field's text through the store and empties the field.
    void submit();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void entered() override { submit(); }

private:
    QRectF addRowRect() const;

    // Follows the store's completion; a change made while the tile is shown springs there.
    void followCompletion();

    DailyHabitsStore* store_ = nullptr;
    double shownCompletion_ = 0; // the progress strip's fill
    SpringAnimator stripSpring_{env().appearance};
};
