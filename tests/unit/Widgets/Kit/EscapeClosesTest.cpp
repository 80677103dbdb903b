/*
 * Runs four closable surfaces through one loop: open it, send Escape to the widget that has the
 * keyboard, then check that it closed and that nobody holds the keyboard. Each table row supplies
 * these steps as callbacks on widgets built once at the top. They share one keyboard focus object,
 * so it has to be free again after each row.
 */
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/Files/UserDefaults.h"
#include "Theme/Theme.h"
#include "Widgets/Time/CountdownWidget.h"
#include "Widgets/Online/GitHubStatusWidget.h"
#include "Widgets/Online/MarketListTile.h"
#include "Widgets/Grid/WidgetGalleryView.h"

#include "support/FakeFocusWindows.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Escape closes whatever is on top, also when the keyboard sits in a text field inside it: the
// field lets go of the keyboard and the key goes on to its popover, form or gallery.
TEST(EscapeCloses, PopoversFormsAndTheGallery)
{
    UserDefaults defaults{QString()};
    FakeKeyboard keyboard;
    TileContext env;
    env.defaults = &defaults;
    // Plain pointers: the keyboard and defaults are declared before the widgets, so they are
    // destroyed after them.
    env.keyboard = keyboard.focus.get();
    const Theme& theme = Theme::defaultTheme();

    CountdownEditorPopover countdown(nullptr, theme, env.keyboard);
    ListEditorPopover listEditor({{"Symbol", "AAPL", QString()}}, 220, true, theme, env.keyboard);
    WidgetInstance repository;
    repository.id = QUuid::createUuid();
    repository.kind = "github";
    repository.size = WidgetSize::large;
    GitHubStatusView github(env, WidgetSize::large, repository);
    WidgetGalleryView gallery(env, std::vector<WidgetDefinition>{});
    QSignalSpy galleryClose(&gallery, &WidgetGalleryView::closeRequested);
    // The gallery's row expects it to be hidden as well as to have sent exactly one request, and
    // this connection does the hiding.
    QObject::connect(&gallery, &WidgetGalleryView::closeRequested, &gallery, &QWidget::hide); // as its host does

    struct Case {
        const char* what;
        std::function<void()> open;
        // Called only after open(), so it finds the field as it is once the surface is up.
        std::function<QWidget*()> keyTarget; // where the keyboard is when Escape comes
        std::function<bool()> closed;
    };
    const Case cases[] = {
        {"countdown editor", [&] { countdown.present(nullptr); }, [&] { return countdown.findChild<QLineEdit*>(); },
         [&] { return !countdown.isVisible(); }},
        {"list editor", [&] { listEditor.present(nullptr); }, [&] { return listEditor.findChild<QLineEdit*>(); },
         [&] { return !listEditor.isVisible(); }},
        {"repository form",
         [&] {
             // The test never shows this view itself, so its row asks isEditing() instead of
             // checking visibility.
             github.resize(160, 160);
             github.openForm();
         },
         [&] { return static_cast<QWidget*>(github.field()); }, [&] { return !github.isEditing(); }},
        {"widget gallery", [&] { gallery.show(); }, [&] { return &gallery; }, [&] { return galleryClose.count() == 1 && !gallery.isVisible(); }},
    };
    for (const Case& c : cases) {
        c.open();
        QWidget* target = c.keyTarget();
        ASSERT_NE(target, nullptr) << c.what;
        // Without this, a surface that never opened would count as closed by Escape.
        ASSERT_FALSE(c.closed()) << c.what;
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(c.closed()) << c.what;
        // Checked apart from closing, since a hidden surface could still be holding the keyboard.
        EXPECT_FALSE(keyboard.focus->isHeld()) << c.what << " still holds the keyboard";
    }
    EXPECT_FALSE(defaults.contains("ridgelark.github.repo")) << "Escape saves nothing";
}
