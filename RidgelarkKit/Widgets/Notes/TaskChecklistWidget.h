#pragma once
// The task checklist tile ("task_checklist"): a ring with counts on the small tile; on the larger
// tiles an entry line with a priority menu above a scrolling list of every task, each of which can
// be checked off or deleted. The list lives in the TaskStore; the entry text and the chosen
// priority belong to the tile. Its texts are German.
#include "Services/Notes/TaskStore.h"
#include "Widgets/Kit/TileEntryList.h"
#include "Widgets/Grid/WidgetMetadata.h"

struct TaskChecklistWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class TaskChecklistView : public TileEntryList {
    Q_OBJECT
public:
    TaskChecklistView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                      QWidget* parent = nullptr);

    TaskPriority selectedPriority() const { return priority_; }
    void setSelectedPriority(TaskPriority priority);
    // Adds the trimmed entry with the chosen priority and empties the field; a blank entry is
    // left in the field and adds nothing.
    void submitTask();
    double scrollOffset() const { return scroll_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent* event) override;
    void entered() override { submitTask(); }

private:
    bool large() const { return tileSize() != WidgetSize::small && tileSize() != WidgetSize::wide; }
    QRectF headerRect() const;
    QRectF listRect() const;
    double contentHeight() const;
    void openPriorityMenu(const QPoint& at);

    TaskStore* store_ = nullptr;
    TaskPriority priority_ = TaskPriority::medium;
    double scroll_ = 0;
};
