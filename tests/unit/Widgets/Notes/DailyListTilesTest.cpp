#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Notes/DailyHabitsStore.h"
#include "Services/Notes/TaskStore.h"
#include "Widgets/Notes/DailyHabitsWidget.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Notes/TaskChecklistWidget.h"
#include "support/FakeFocusWindows.h"

#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

void draw(QWidget& view, QSize size)
{
    view.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    view.render(&image);
}

struct ListTiles : ::testing::Test {
    UserDefaults defaults{QString()};
    DailyHabitsStore habits{defaults, [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); }};
    TaskStore tasks{defaults};
    NotesContext notesStores;
    FakeKeyboard keyboard;
    TileContext env;
    void SetUp() override
    {
        env.keyboard = keyboard.focus.get();
        notesStores.dailyHabits = &habits;
        notesStores.tasks = &tasks;
        env.notes = &notesStores;
    }
};

} // namespace

TEST_F(ListTiles, HabitRowsFollowTheSizeAndSubmitAlwaysEmptiesTheField)
{
    habits.open();
    for (int i = 0; i < 5; ++i)
        habits.add(QStringLiteral("Habit %1").arg(i));
    // Eight habits: wide shows three check buttons; large shows six with remove buttons and the add button.
    struct Case {
        WidgetSize size;
        QSize pixels;
        int taps;
        bool field;
    };
    const Case cases[] = {
        {WidgetSize::small, {70, 70}, 0, false},
        {WidgetSize::wide, {156, 70}, 3, false},
        {WidgetSize::large, {156, 156}, 6 * 2 + 1, true},
        {WidgetSize::wideTall, {242, 156}, 6 * 2 + 1, true},
    };
    for (const auto& c : cases) {
        DailyHabitsView view(env, c.size, WidgetInstance{});
        draw(view, c.pixels);
        EXPECT_EQ(view.taps().count(), c.taps) << toString(c.size).toStdString();
        EXPECT_EQ(view.field() != nullptr, c.field);
    }

    DailyHabitsView view(env, WidgetSize::large, WidgetInstance{});
    view.field()->setText("   ");
    view.submit();
    EXPECT_EQ(habits.habits().size(), 8);
    EXPECT_TRUE(view.field()->text().isEmpty());
    view.field()->setText("  Read  ");
    emit view.field()->returnPressed();
    EXPECT_EQ(habits.habits().back().title, "Read");
    EXPECT_TRUE(view.field()->text().isEmpty());
}

TEST_F(ListTiles, TaskEntryKeepsBlanksAndThePriorityForTheNextTask)
{
    TaskChecklistView view(env, WidgetSize::large, WidgetInstance{});
    EXPECT_TRUE(tasks.isOpen());
    EXPECT_EQ(view.selectedPriority(), TaskPriority::medium);
    view.field()->setText("   ");
    emit view.field()->returnPressed();
    EXPECT_EQ(tasks.items().size(), 3);
    EXPECT_EQ(view.field()->text(), "   ");
    view.setSelectedPriority(TaskPriority::high);
    view.field()->setText("  Milch  ");
    view.submitTask();
    EXPECT_EQ(tasks.items().back().title, "Milch");
    EXPECT_EQ(tasks.items().back().priority, TaskPriority::high);
    EXPECT_TRUE(view.field()->text().isEmpty());
    EXPECT_EQ(view.selectedPriority(), TaskPriority::high);

    // Every task has a check and a delete button while the list fits; many tasks scroll.
    draw(view, {156, 156});
    EXPECT_EQ(view.taps().count(), 2 + 4 * 2);
    for (int i = 0; i < 20; ++i)
        tasks.addTask(QStringLiteral("Aufgabe %1").arg(i), TaskPriority::low);
    draw(view, {156, 156});
    EXPECT_LT(view.taps().count(), 2 + 24 * 2);

    TaskChecklistView small(env, WidgetSize::small, WidgetInstance{});
    EXPECT_EQ(small.field(), nullptr);
}

// Entries typed one after another with Return between them all land: the field keeps the
// keyboard after each Return and gives it back only when it loses focus.
TEST_F(ListTiles, EntryFieldsKeepTheKeyboardForTheNextEntry)
{
    habits.open();
    tasks.open();
    DailyHabitsView habitView(env, WidgetSize::large, WidgetInstance{});
    TaskChecklistView taskView(env, WidgetSize::large, WidgetInstance{});
    struct Case {
        const char* tile;
        QLineEdit* field;
        std::function<QStringList()> titles;
    };
    const auto titlesOf = [](const auto& list) {
        QStringList t;
        for (const auto& entry : list)
            t << entry.title;
        return t;
    };
    const Case cases[] = {
        {"habits", habitView.field(), [&] { return titlesOf(habits.habits()); }},
        {"tasks", taskView.field(), [&] { return titlesOf(tasks.items()); }},
    };
    for (const Case& c : cases) {
        c.field->window()->show();
        QTest::mouseClick(c.field, Qt::LeftButton);
        ASSERT_TRUE(keyboard.focus->isHeld()) << c.tile;
        QTest::keyClicks(c.field, "Milch");
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_TRUE(keyboard.focus->isHeld()) << c.tile;
        QTest::keyClicks(c.field, "Brot");
        QTest::keyClick(c.field, Qt::Key_Return);
        const QStringList titles = c.titles();
        EXPECT_TRUE(titles.contains("Milch") && titles.contains("Brot")) << c.tile << ": " << titles.join(", ").toStdString();
        QTest::keyClick(c.field, Qt::Key_Escape);
        EXPECT_FALSE(keyboard.focus->isHeld()) << c.tile;
    }
}

// With six habits and more, every row of the editable sizes stands above the add row: its
// check button and its × are never covered by the "New habit" field.
TEST_F(ListTiles, HabitRowsStandAboveTheAddRow)
{
    habits.open();
    for (int i = 0; i < 5; ++i)
        habits.add(QStringLiteral("Habit %1").arg(i));
    for (WidgetSize size : {WidgetSize::large, WidgetSize::wideTall}) {
        DailyHabitsView view(env, size, WidgetInstance{});
        // The tile's content as the grid lays it out: the tile less its 8-point padding.
        draw(view, QSize(colSpan(size) * 86 - 32, rowSpan(size) * 86 - 32));
        ASSERT_NE(view.field(), nullptr);
        const QRect field = view.field()->geometry();
        ASSERT_EQ(view.taps().count(), 6 * 2 + 1) << toString(size).toStdString();
        for (int i = 0; i < 6 * 2; ++i) {
            // A row's controls: the check button and the ×, their tap areas 2 points taller.
            const QRectF control = view.taps().rect(i).adjusted(0, 2, 0, -2);
            EXPECT_LE(control.bottom(), field.top()) << toString(size).toStdString() << " control " << i;
            EXPECT_GE(control.top(), 0) << toString(size).toStdString() << " control " << i;
        }
    }
}
