#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Notes/DailyHabitsStore.h"
#include "Services/Notes/NotesStore.h"
#include "Services/Notes/TaskStore.h"
#include "Theme/Settings/ColorPickerPopover.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/ShortcutsWidget.h"
#include "Widgets/Notes/DailyHabitsWidget.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Notes/QuickNoteWidget.h"
#include "Widgets/Notes/TaskChecklistWidget.h"
#include "Widgets/Online/GitHubStatusWidget.h"
#include "Widgets/Kit/ArrowPopover.h"
#include "Widgets/Online/MarketListTile.h"
#include "Widgets/Online/WeatherWidget.h"
#include "Widgets/Time/CountdownWidget.h"
#include "Widgets/Tools/CalculatorWidget.h"
#include "Widgets/Tools/UnitConverterWidget.h"

#include "support/FakeFocusWindows.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The panel's windows are never activated by a click, so every control that takes text asks
// for the keyboard when it is pressed: wherever the press lands on it (a text editor gets its
// presses on its viewport, a date field on the line edit inside it), in tiles, popovers, forms and
// dialogs alike. A press anywhere else takes no keyboard.
TEST(KeyboardOnClick, EveryTextControlTakesTheKeyboardWhereverItIsPressed)
{
    QTemporaryDir dir;
    UserDefaults defaults{QString()};
    NotesStore notes{dir.filePath("note.txt")};
    TaskStore tasks{defaults};
    DailyHabitsStore habits{defaults, [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); }};
    NotesContext notesStores;
    notesStores.notes = &notes;
    notesStores.tasks = &tasks;
    notesStores.dailyHabits = &habits;
    FakeKeyboard keyboard;
    keyboard.focus->watchClicks(); // as the program does at start
    TileContext env;
    env.defaults = &defaults;
    env.notes = &notesStores;
    env.keyboard = keyboard.focus.get();
    const Theme& theme = Theme::defaultTheme();

    using Keep = std::vector<std::unique_ptr<QWidget>>; // the windows a case opened
    struct Case {
        const char* what;
        // Builds and shows the control's window; returns where the press lands.
        std::function<QWidget*(Keep&)> open;
        // Whether the press takes the keyboard: then the pressed control has the focus.
        bool takes;
    };
    auto tile = [](auto* view, QSize size, Keep& keep) {
        keep.emplace_back(view);
        view->resize(size);
        view->show();
        return view;
    };
    auto shown = [](QWidget* window, Keep& keep) {
        keep.emplace_back(window);
        window->show();
        return window;
    };
    const Case cases[] = {
        {"note (its viewport)",
         [&](Keep& keep) {
             return tile(new QuickNoteView(env, WidgetSize::large, WidgetInstance{}), {156, 156}, keep)->editor()->viewport();
         },
         true},
        {"checklist entry field",
         [&](Keep& keep) {
             return static_cast<QWidget*>(tile(new TaskChecklistView(env, WidgetSize::large, WidgetInstance{}), {156, 156}, keep)->field());
         },
         true},
        {"habit entry field",
         [&](Keep& keep) {
             return static_cast<QWidget*>(tile(new DailyHabitsView(env, WidgetSize::large, WidgetInstance{}), {156, 156}, keep)->field());
         },
         true},
        {"countdown editor's title",
         [&](Keep& keep) {
             auto* editor = new CountdownEditorPopover(nullptr, theme, env.keyboard);
             shown(editor, keep);
             return static_cast<QWidget*>(editor->titleField());
         },
         true},
        {"countdown editor's date (the line edit inside it)",
         [&](Keep& keep) {
             auto* editor = new CountdownEditorPopover(nullptr, theme, env.keyboard);
             shown(editor, keep);
             return static_cast<QWidget*>(editor->datePicker()->findChild<QLineEdit*>());
         },
         true},
        {"city search field",
         [&](Keep& keep) { return static_cast<QWidget*>(static_cast<WeatherSearchView*>(shown(new WeatherSearchView(env), keep))->field()); },
         true},
        {"market list editor's second field",
         [&](Keep& keep) {
             auto* editor = new ListEditorPopover({{"Symbols", "", "AAPL"}, {"Name", "", ""}}, 220, true, theme, env.keyboard);
             shown(editor, keep);
             return static_cast<QWidget*>(editor->field(1));
         },
         true},
        {"repository form field",
         [&](Keep& keep) {
             WidgetInstance repository;
             repository.id = QUuid::createUuid();
             repository.kind = "github";
             repository.size = WidgetSize::large;
             auto* view = tile(new GitHubStatusView(env, WidgetSize::large, repository), {156, 156}, keep);
             view->openForm();
             keyboard.focus->release(view->field()); // as when the user clicked elsewhere
             return static_cast<QWidget*>(view->field());
         },
         true},
        {"unit converter input",
         [&](Keep& keep) {
             return static_cast<QWidget*>(tile(new UnitConverterView(env, WidgetSize::wide, WidgetInstance{}), {156, 70}, keep)->input());
         },
         true},
        {"calculator keys",
         [&](Keep& keep) { return static_cast<QWidget*>(tile(new CalculatorView(env, WidgetSize::large, WidgetInstance{}), {156, 156}, keep)); },
         true},
        {"script name dialog field",
         [&](Keep& keep) { return static_cast<QWidget*>(static_cast<AddShortcutDialog*>(shown(new AddShortcutDialog, keep))->field()); },
         true},
        {"colour panel's hex field",
         [&](Keep& keep) { return static_cast<QWidget*>(shown(new ColorPickerPopover(nullptr, env.keyboard), keep)->findChild<QLineEdit*>()); },
         true},
        {"read-only note of a gallery preview",
         [&](Keep& keep) { return tile(new QuickNoteView(env, WidgetSize::large, std::nullopt), {156, 156}, keep)->editor()->viewport(); },
         false},
        {"countdown editor's label",
         [&](Keep& keep) {
             auto* editor = new CountdownEditorPopover(nullptr, theme, env.keyboard);
             shown(editor, keep);
             return static_cast<QWidget*>(editor->findChild<QLabel*>());
         },
         false},
        {"checklist tile outside its field",
         [&](Keep& keep) { return static_cast<QWidget*>(tile(new TaskChecklistView(env, WidgetSize::large, WidgetInstance{}), {156, 156}, keep)); },
         false},
    };
    for (const Case& c : cases) {
        Keep keep;
        QWidget* pressed = c.open(keep);
        ASSERT_NE(pressed, nullptr) << c.what;
        ASSERT_TRUE(pressed->isVisible()) << c.what;
        ASSERT_FALSE(keyboard.focus->isHeld()) << c.what << ": held before the press";
        QTest::mousePress(pressed, Qt::LeftButton, {}, QPoint(pressed->width() / 2, pressed->height() / 2));
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, QPoint(pressed->width() / 2, pressed->height() / 2));
        EXPECT_EQ(keyboard.focus->isHeld(), c.takes) << c.what;
        if (c.takes) {
            QWidget* focus = pressed->window()->focusWidget();
            EXPECT_TRUE(focus && (focus == pressed || focus->isAncestorOf(pressed) || pressed->isAncestorOf(focus)))
                << c.what << ": the focus is on " << (focus ? focus->metaObject()->className() : "nothing");
        }
        // Closing the windows ends every hold: hidden, before they go, the control lets go.
        for (auto& w : keep)
            w->hide();
        ASSERT_FALSE(keyboard.focus->isHeld()) << c.what << ": still held after its window was hidden";
        keep.clear();
        ASSERT_FALSE(keyboard.focus->isHeld()) << c.what << ": still held after its window closed";
    }
}

// A press outside an open editor popover closes it, and Qt delivers that press nowhere else. When
// it lands on a text control of the panel (the note, a tile's field), that control takes the
// keyboard as the popover lets it go; a press on anything else leaves the keyboard to no one, and
// the popover closes as before. With another program's window active before, the keyboard goes
// back to that window only when nothing of ours takes it: between the popover closing and the
// field taking the keyboard, that window is never activated (the keys would go astray, and its
// window manager would raise it over the panel).
TEST(KeyboardOnClick, APressThatClosesAnEditorPopoverGivesTheKeyboardToTheFieldItLandsOn)
{
    QTemporaryDir dir;
    UserDefaults defaults{QString()};
    NotesStore notes{dir.filePath("note.txt")};
    TaskStore tasks{defaults};
    NotesContext notesStores;
    notesStores.notes = &notes;
    notesStores.tasks = &tasks;
    FakeKeyboard keyboard;
    TileContext env;
    env.defaults = &defaults;
    env.notes = &notesStores;
    env.keyboard = keyboard.focus.get();
    const Theme& theme = Theme::defaultTheme();

    QuickNoteView note(env, WidgetSize::large, WidgetInstance{});
    note.setGeometry(40, 300, 156, 156);
    note.show();
    TaskChecklistView checklist(env, WidgetSize::large, WidgetInstance{});
    checklist.setGeometry(220, 300, 156, 156);
    checklist.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&note));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&checklist));

    struct Case {
        const char* what;
        QWidget* pressed; // where the press lands
        QWidget* takes;   // the control that then holds the keyboard, or none
    };
    const Case targets[] = {
        {"the note", note.editor()->viewport(), note.editor()},
        {"the checklist's field", checklist.field(), checklist.field()},
        {"the checklist outside its field", &checklist, nullptr},
    };
    const std::function<ArrowPopover*()> editors[] = {
        [&] { return new CountdownEditorPopover(nullptr, theme, env.keyboard); },
        [&] { return new ListEditorPopover({{"Symbols", "", "AAPL"}}, 220, true, theme, env.keyboard); },
    };
    FakeFocusWindows& windows = *keyboard.windows;
    constexpr FocusWindows::Window other = 7;
    windows.names[other] = QStringLiteral("other");
    for (const bool otherActive : {false, true}) {
        for (const auto& open : editors) {
            for (const Case& c : targets) {
                windows.active = windows.focus = otherActive ? other : FocusWindows::none;
                windows.requests.clear();
                std::unique_ptr<ArrowPopover> editor(open());
                const std::string what = std::string(editor->metaObject()->className()) + " onto " + c.what
                                         + (otherActive ? ", another program's window active" : "");
                int closed = 0;
                QObject::connect(editor.get(), &ArrowPopover::closed, [&] { ++closed; });
                editor->present(&note);
                ASSERT_TRUE(QTest::qWaitForWindowExposed(editor.get())) << what;
                ASSERT_EQ(QApplication::activePopupWidget(), editor.get()) << what;
                ASSERT_TRUE(keyboard.focus->isHeld()) << what;
                // The window manager made the popover's window active, as it does on X11.
                windows.active = windows.focus = windows.windowOf(editor.get());
                const QPoint at = c.pressed->mapToGlobal(QPoint(c.pressed->width() / 2, c.pressed->height() / 2));
                ASSERT_FALSE(editor->geometry().contains(at)) << what;
                // The press reaches the popup's window, which holds the pointer while it is open.
                const qsizetype before = windows.requests.size();
                QTest::mousePress(editor.get(), Qt::LeftButton, {}, editor->mapFromGlobal(at));
                EXPECT_FALSE(editor->isVisible()) << what;
                EXPECT_EQ(closed, 1) << what;
                EXPECT_EQ(keyboard.focus->isHeld(), c.takes != nullptr) << what;
                const QStringList asked = windows.requests.mid(before);
                const bool backToOther = asked.contains(QStringLiteral("activate other"));
                EXPECT_EQ(backToOther, otherActive && !c.takes) << what << ": asked " << asked.join(", ").toStdString();
                if (c.takes) {
                    QWidget* focus = c.takes->window()->focusWidget();
                    EXPECT_EQ(focus, c.takes) << what << ": the focus is on " << (focus ? focus->metaObject()->className() : "nothing");
                    keyboard.focus->release(c.takes);
                }
                ASSERT_FALSE(keyboard.focus->isHeld()) << what;
                // The button comes up again where it went down: no press stays held for what follows
                // (a held button keeps tooltips away, and turns moves into drags).
                QTest::mouseRelease(c.pressed, Qt::LeftButton, {}, c.pressed->mapFromGlobal(at));
            }
        }
    }
}
