#include "Platform/WindowSystem/KeyboardFocus.h"
#include "support/FakeFocusWindows.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr FocusWindows::Window kEditor = 7; // the program the user typed into before the panel opened
constexpr FocusWindows::Window kOther = 8;  // a program the user clicks into while the panel is open

enum class Step {
    open,                     // the panel opens (the controller notes the active window)
    clickPanelField,          // a click into the panel's field: a window the window manager never activates
    clickDialogField,         // a click into a dialog's field: a window the window manager activates
    managerActivatesDialog,   // the window manager carries out the dialog's activation
    clickOtherProgram,        // the user clicks into another program: it is activated, our windows are deactivated
    escapeInPanelField,
    escapeInDialogField,
    panelFieldGoes,           // the panel's field is destroyed while it holds the keyboard
    collapse,                 // the panel closes: its windows are hidden and the keyboard given back
};

// Notes each raise of the panel among the requests to the window system ("raise panel"): a
// window manager may take a program's raise of its panel for a wish to be noticed.
class RaiseNotes : public QObject {
public:
    explicit RaiseNotes(QStringList& requests) : requests_(requests) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            requests_ << QStringLiteral("raise panel");
        return false;
    }

private:
    QStringList& requests_;
};

// The panel with a text field, and a dialog with one, on a window system in memory.
struct Scene {
    FakeKeyboard keyboard;
    FakeFocusWindows& windows = *keyboard.windows;
    QWidget panel{nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus};
    QLineEdit* panelField = new QLineEdit(&panel);
    QWidget dialog;
    QLineEdit* dialogField = new QLineEdit(&dialog);
    RaiseNotes raises{windows.requests};

    Scene(bool xwayland, FocusWindows::Window before, bool dialogIsDock)
    {
        windows.xwayland = xwayland;
        windows.active = windows.focus = before;
        windows.names = {{kEditor, "editor"}, {kOther, "other"}, {windows.windowOf(&panel), "panel"},
                         {windows.windowOf(&dialog), "dialog"}};
        if (dialogIsDock)
            windows.docks.insert(windows.windowOf(&dialog));
        keyboard.focus->watchClicks(); // as the program does at start
        panel.show();
        dialog.show();
        panel.installEventFilter(&raises);
    }

    void run(Step step)
    {
        switch (step) {
        case Step::open: keyboard.focus->noteForeignWindow(); break;
        case Step::clickPanelField: QTest::mouseClick(panelField, Qt::LeftButton); break;
        case Step::clickDialogField: QTest::mouseClick(dialogField, Qt::LeftButton); break;
        case Step::managerActivatesDialog: windows.active = windows.focus = windows.windowOf(&dialog); break;
        case Step::clickOtherProgram:
            windows.active = windows.focus = kOther;
            for (QLineEdit* field : {panelField, dialogField}) {
                QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
                QApplication::sendEvent(field, &out);
            }
            break;
        case Step::escapeInPanelField: QTest::keyClick(panelField, Qt::Key_Escape); break;
        case Step::escapeInDialogField: QTest::keyClick(dialogField, Qt::Key_Escape); break;
        case Step::panelFieldGoes:
            delete panelField;
            panelField = nullptr;
            break;
        case Step::collapse:
            panel.hide();
            dialog.hide();
            keyboard.focus->giveBack();
            break;
        }
    }
};

} // namespace

// What the window system is asked, step by step, as the panel's fields take the keyboard and let
// it go: the keys go back to the window that had them before, unless the user has since clicked
// into another program, which keeps them. The panel, which is on top already, is never raised.
TEST(KeyboardFocus, GivesTheKeyboardBackToTheWindowThatHadItBefore)
{
    using S = Step;
    struct Row {
        const char* what;
        bool xwayland;
        FocusWindows::Window before; // active when the panel opens (none: a window X does not name)
        std::vector<std::pair<Step, QStringList>> steps; // each step, and what it asks of the window system
        bool dialogIsDock = false;
    };
    const Row rows[] = {
        {"Escape in the panel's field", false, kEditor,
         {{S::open, {}}, {S::clickPanelField, {"focus panel"}}, {S::escapeInPanelField, {"focus editor"}}}},
        {"collapse while the panel's field holds the keyboard", false, kEditor,
         {{S::open, {}}, {S::clickPanelField, {"focus panel"}}, {S::collapse, {"focus editor"}}}},
        {"window deactivated, then hidden (a click into another program, then the collapse)", false, kEditor,
         {{S::open, {}}, {S::clickPanelField, {"focus panel"}}, {S::clickOtherProgram, {}}, {S::collapse, {}}}},
        {"the panel's field goes while it holds the keyboard", false, kEditor,
         {{S::open, {}}, {S::clickPanelField, {"focus panel"}}, {S::panelFieldGoes, {"focus editor"}}}},
        {"opened and closed without typing", false, kEditor, {{S::open, {}}, {S::collapse, {}}}},
        {"Escape in an activated dialog's field", false, kEditor,
         {{S::open, {}}, {S::clickDialogField, {}}, {S::managerActivatesDialog, {}}, {S::escapeInDialogField, {"activate editor"}}}},
        {"an activated dialog deactivated, then hidden", false, kEditor,
         {{S::open, {}},
          {S::clickDialogField, {}},
          {S::managerActivatesDialog, {}},
          {S::clickOtherProgram, {}},
          {S::collapse, {}}}},
        {"a dialog typed as a dock gets the keys directly", false, kEditor,
         {{S::open, {}}, {S::clickDialogField, {"focus dialog"}}, {S::escapeInDialogField, {"focus editor"}}},
         true},
        {"two holds: the keyboard goes back after the last, to the window before the first", false, kEditor,
         {{S::open, {}},
          {S::clickDialogField, {}},
          {S::managerActivatesDialog, {}},
          {S::clickPanelField, {"focus panel"}},
          {S::escapeInPanelField, {}},
          {S::escapeInDialogField, {"activate editor"}}}},
        {"XWayland, from a Wayland program, an activated dialog: it goes and comes back", true, FocusWindows::none,
         {{S::open, {}}, {S::clickDialogField, {}}, {S::managerActivatesDialog, {}}, {S::escapeInDialogField, {"remap dialog"}}}},
        {"X11, from no named window, an activated dialog: the keys go to the pointer's window", false, FocusWindows::none,
         {{S::open, {}}, {S::clickDialogField, {}}, {S::managerActivatesDialog, {}}, {S::escapeInDialogField, {"focus none"}}}},
        {"XWayland, from a Wayland program, the panel's field: the keys go to the pointer's window", true, FocusWindows::none,
         {{S::open, {}}, {S::clickPanelField, {"focus panel"}}, {S::escapeInPanelField, {"focus none"}}}},
    };
    for (const Row& row : rows) {
        Scene scene(row.xwayland, row.before, row.dialogIsDock);
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const auto& [step, asked] = row.steps[i];
            scene.windows.requests.clear();
            scene.run(step);
            EXPECT_EQ(scene.windows.requests.join(", ").toStdString(), asked.join(", ").toStdString())
                << row.what << ", step " << i + 1;
        }
        EXPECT_FALSE(scene.keyboard.focus->isHeld()) << row.what;
    }
}
