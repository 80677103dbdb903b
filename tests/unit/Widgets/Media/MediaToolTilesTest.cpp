/*
 * Tests the media, clipboard, note and shortcut tiles on top of real stores whose outer ends are
 * fakes: players, artwork fetcher, clipboard and script runner. The Tiles fixture builds the
 * stores and links them into the context handed to the views. A typical test changes a fake, has
 * the store refresh or capture, draws the view off screen, taps a rectangle the view lists, and
 * checks what reached the store or the fake. Where rows change between taps, the view is drawn
 * again before its tap list is used. Text formatting and note editing rules are checked separately
 * with tables of inputs and results.
 */
#include "Services/Desktop/ClipboardStore.h"
#include "Services/Media/MediaController.h"
#include "Services/Notes/NotesStore.h"
#include "Services/Desktop/ShortcutsStore.h"
#include "Theme/Symbols.h"
#include "Widgets/Desktop/ClipboardWidget.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Media/MediaContext.h"
#include "Widgets/Media/MediaWidget.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Notes/QuickNoteWidget.h"
#include "Widgets/Desktop/ShortcutsWidget.h"
#include "support/MediaFakes.h"
#include "support/LocalHttpServer.h"
#include "support/TextRecorder.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWheelEvent>
#include <QtTest/QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Rendering into an image makes the widget lay itself out and paint without a window on screen.
// The picture is thrown away, so its uninitialised pixels do not matter.
void draw(QWidget& view, QSize size)
{
    view.resize(size);
    QImage image(size, QImage::Format_ARGB32);
    view.render(&image);
}

PlayerReading track(const QString& title, const QString& artist, const QString& status, double position,
                    double length)
{
    PlayerReading r;
    r.title = title;
    r.artist = artist;
    r.status = status;
    r.position = position;
    r.length = length;
    return r;
}

// The order of the members matters. The fakes and the temporary directory come before the stores
// built from them, and destruction runs the other way round, so the stores are gone before the
// directory is removed. The contexts are members too, because env holds plain pointers to them for
// the length of a test.
struct Tiles : ::testing::Test {
    std::shared_ptr<FakeMediaPlayers> players = std::make_shared<FakeMediaPlayers>();
    std::shared_ptr<FakeArtworkFetcher> fetcher = std::make_shared<FakeArtworkFetcher>();
    std::shared_ptr<FakeClipboard> clipboard = std::make_shared<FakeClipboard>();
    std::shared_ptr<FakeScriptRunner> runner = std::make_shared<FakeScriptRunner>();
    QTemporaryDir dir;
    MediaController media{players, fetcher};
    ClipboardStore clipboardStore{clipboard};
    NotesStore notes{dir.filePath("note.txt")};
    ShortcutsStore shortcuts{dir.filePath("shortcuts.json"), dir.filePath("shortcuts"), runner};
    MediaContext mediaStores;
    DesktopContext desktopStores;
    NotesContext notesStores;
    TileContext env;
    void SetUp() override
    {
        mediaStores.media = &media;
        desktopStores.clipboard = &clipboardStore;
        notesStores.notes = &notes;
        desktopStores.shortcuts = &shortcuts;
        env.media = &mediaStores;
        env.desktop = &desktopStores;
        env.notes = &notesStores;
    }
};

} // namespace

TEST(MediaWidgetTest, TimeAndSubtitleTexts)
{
    // Fractions are cut off and minutes do not roll over into hours: 75.9 gives 1:15 and 3600
    // gives 60:00. Negative, infinite and NaN values give dashes, and so does 2^63, the first
    // value too large for a signed 64-bit integer. 9.2e18 still fits: 153333333333333333 minutes
    // and 20 seconds.
    const struct {
        double seconds;
        const char* text;
    } times[] = {
        {0, "0:00"}, {75.9, "1:15"}, {3600, "60:00"}, {-1, "--:--"},
        {std::numeric_limits<double>::infinity(), "--:--"}, {std::numeric_limits<double>::quiet_NaN(), "--:--"},
        {9223372036854775808.0, "--:--"}, {9.2e18, "153333333333333333:20"},
    };
    for (const auto& t : times)
        EXPECT_EQ(MediaWidget::timeText(t.seconds), t.text) << t.seconds;

    // The dot appears between artist and player when both are known; otherwise the known one
    // stands alone.
    EXPECT_EQ(MediaWidget::subtitle("", "Spotify"), "Spotify");
    EXPECT_EQ(MediaWidget::subtitle("Band", ""), "Band");
    EXPECT_EQ(MediaWidget::subtitle("Band", "Spotify"), QString::fromUtf8("Band \u00B7 Spotify"));
    EXPECT_EQ(MediaWidget::subtitle("", ""), "");
}

TEST_F(Tiles, MediaTileShowsTheChosenTrackAndSendsItsButtonsThere)
{
    struct Case {
        // An empty optional means that this source has no player at all.
        std::optional<PlayerReading> spotify, desktop;
        QString title, subtitle;
        QString symbol;
        bool progress;
    };
    // The rows cover the fallbacks: a missing title gives the placeholder and an empty subtitle
    // even while playing, a missing artist leaves the player's name, and a length of -1 hides the
    // progress. The last row has to stay a Spotify one, because the button check after the loop
    // uses the state it leaves.
    const Case cases[] = {
        {std::nullopt, std::nullopt, "Nothing playing", "", sym("play.fill"), false},
        {std::nullopt, track("Song", "Band", "Paused", 10, 100), "Song", "Band", sym("play.fill"), true},
        {track("Tune", "", "Playing", 0, 100), std::nullopt, "Tune", "Spotify", sym("pause.fill"), true},
        {track("", "", "Playing", 5, 100), std::nullopt, "Nothing playing", "", sym("pause.fill"), true},
        {track("Live", "Band", "Playing", 5, -1), std::nullopt, "Live", QString::fromUtf8("Band \u00B7 Spotify"),
         sym("pause.fill"), false},
    };
    for (const Case& c : cases) {
        // The fake is shared by the cases, so a player from the row before has to be removed. The
        // refresh then brings the new readings into the controller before the view is built.
        players->applications.clear();
        if (c.spotify)
            players->applications.insert("Spotify", *c.spotify);
        players->current = c.desktop;
        media.refresh();
        MediaWidgetView view(env, WidgetSize::large, WidgetInstance{});
        draw(view, {156, 156});
        EXPECT_EQ(view.titleText(), c.title);
        EXPECT_EQ(view.subtitleText(), c.subtitle) << c.title.toStdString();
        EXPECT_EQ(view.playSymbol(), c.symbol) << c.title.toStdString();
        EXPECT_EQ(view.showsProgress(), c.progress) << c.title.toStdString();
    }

    // The three buttons, left to right, go to the source chosen last (Spotify here).
    for (WidgetSize size : {WidgetSize::wide, WidgetSize::large, WidgetSize::wideTall}) {
        // Emptied for each size, so that the comparison below covers the exact commands and their
        // order for that size alone.
        players->sent.clear();
        MediaWidgetView view(env, size, WidgetInstance{});
        draw(view, size == WidgetSize::wide ? QSize(140, 54) : QSize(140, 140));
        ASSERT_EQ(view.taps().count(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(QRectF(0, 0, view.width(), view.height()).contains(view.taps().rect(i).center()));
            view.taps().tap(view.taps().rect(i).center());
        }
        EXPECT_EQ(players->sent, QStringList({"Spotify:Previous", "Spotify:PlayPause", "Spotify:Next"}));
    }
}

TEST_F(Tiles, MediaTileShowsACoverThatDecodesAndThePlaceholderOtherwise)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    {
        // The inner scope closes the buffer before the finished PNG bytes are used.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    PlayerReading r = track("Song", "Band", "Playing", 1, 10);
    r.artUrl = "https://covers.example/red.png";
    players->current = r;
    media.refresh();
    MediaWidgetView view(env, WidgetSize::wide, WidgetInstance{});
    // The fetch has not been answered yet. The same view has to pick up the cover once the answer
    // arrives, without being built again.
    EXPECT_FALSE(view.showsCover());
    fetcher->answer(QUrl(r.artUrl), png);
    EXPECT_TRUE(view.showsCover());

    r.artUrl = "https://covers.example/garbage.png";
    players->current = r;
    media.refresh();
    // The red cover was on show until now, so this also checks that the old picture does not stay
    // when the new one cannot be decoded.
    fetcher->answer(QUrl(r.artUrl), QByteArray("not an image"));
    EXPECT_FALSE(view.showsCover());
}

// A whole entry's row puts its text back on the clipboard; a cut entry's row shows the size of the
// whole copy and, tapped, says why it cannot be put back and leaves the clipboard as it is.
TEST_F(Tiles, ClipboardRowsCopyTheirTextBack)
{
    // 30 million ASCII characters are 30 MB as UTF-8, more than the store keeps whole. The wait
    // lets this recording finish before the next copy, which makes the cut entry the oldest one.
    clipboard->copyFromElsewhere(QString(30'000'000, 'q'));
    clipboardStore.capture();
    ASSERT_TRUE(waitUntil([&] { return !clipboardStore.isRecording(); }, 60000));
    clipboard->copyFromElsewhere(QString("first"));
    clipboardStore.capture();
    clipboard->copyFromElsewhere(QString("second\nline"));
    clipboardStore.capture();
    ClipboardView view(env, WidgetSize::large, WidgetInstance{});
    draw(view, {140, 140});
    // The newest copy comes first: row 0 is "second\nline", row 1 is "first" and row 2 is the cut
    // entry.
    ASSERT_EQ(view.taps().count(), 3);
    view.taps().tap(view.taps().rect(1).center());
    EXPECT_EQ(clipboard->content.text, QString("first"));
    // No capture has followed the tap, so the history and its rows are still in the same order.
    draw(view, {140, 140});
    view.taps().tap(view.taps().rect(0).center());
    EXPECT_EQ(clipboard->content.text, QString("second\nline"));
    // Capturing a text that is already in the history adds no second entry: the count stays at
    // three.
    clipboardStore.capture();
    ASSERT_EQ(clipboardStore.history().size(), 3);
    EXPECT_EQ(clipboardStore.history().mid(0, 2), QStringList({"second\nline", "first"}));

    draw(view, {140, 140});
    view.taps().tap(view.taps().rect(2).center());
    EXPECT_EQ(clipboard->content.text, QString("second\nline")) << "a cut copy was put back";
    EXPECT_TRUE(view.cutHint(30'000'000).contains(QStringLiteral("30 MB")));
    // The hint is plain text put into a rich text tooltip, so it is escaped to keep its characters
    // from being read as markup.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("<p>%1</p>").arg(view.cutHint(30'000'000).toHtmlEscaped()));
    // The tooltip belongs to the whole application and would otherwise still be there for the next
    // test.
    QToolTip::hideText();
}

TEST(ClipboardWidgetTest, SizeOfACutCopy)
{
    // Units are decimal and the rounded value picks the unit. 999,499 rounds to 999 KB, while
    // 999,500 would round to 1000 KB and becomes 1.0 MB. Likewise 9,949,999 gives 9.9 MB, but
    // 9,950,000 would round to 10.0 and loses its decimal. A tiny size such as 120 bytes is shown
    // as 1 KB, not 0.
    const struct {
        qint64 bytes;
        const char* text;
    } cases[] = {
        {524'289, "524 KB"}, {999'499, "999 KB"}, {999'500, "1.0 MB"}, {3'500'000, "3.5 MB"},
        {9'949'999, "9.9 MB"}, {9'950'000, "10 MB"}, {31'457'280, "31 MB"}, {120, "1 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipboardView::sizeText(c.bytes), c.text) << c.bytes;
}

// The history scrolls under the wheel like the other lists, and a turn over a history that fits
// is left to the page around the tile.
TEST_F(Tiles, ClipboardHistoryScrollsOnlyWhenItDoesNotFit)
{
    clipboard->copyFromElsewhere(QString("first"));
    clipboardStore.capture();
    ClipboardView view(env, WidgetSize::wide, WidgetInstance{});
    view.resize(140, 54);
    // Whether the tile took the turn (an ignored one goes on to the page around it).
    const auto turnTaken = [&] {
        QWheelEvent down(QPointF(20, 20), view.mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(0, -120), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &down);
        return down.isAccepted();
    };
    EXPECT_FALSE(turnTaken()) << "one row fits: the page scrolls";
    EXPECT_EQ(view.scrollOffset(), 0);
    for (int i = 0; i < 10; ++i) {
        clipboard->copyFromElsewhere(QString("copy %1").arg(i));
        clipboardStore.capture();
    }
    // The view is not drawn after the captures, so whether it can scroll has to follow from the
    // store's present history, not from an earlier painting.
    EXPECT_TRUE(turnTaken()) << "the history scrolls";
    EXPECT_EQ(view.scrollOffset(), TileScroll::kNotch);
}

TEST_F(Tiles, NoteTileEditsTheStoreAndAPreviewTouchesNothing)
{
    QFile f(dir.filePath("note.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The CR LF ending is deliberate: the checks below follow it through the editor and back into
    // the file.
    f.write("line one\r\n");
    f.close();

    // A view without an instance is a preview, and it must leave the store closed. This has to be
    // checked before a real view is built, since that one opens it.
    QuickNoteView preview(env, WidgetSize::large, std::nullopt);
    EXPECT_FALSE(notes.isOpen());
    EXPECT_TRUE(preview.editor()->isReadOnly());

    QuickNoteView view(env, WidgetSize::large, WidgetInstance{});
    // The editor shows CR LF as a single line feed, while the store keeps the original pair.
    EXPECT_EQ(view.editor()->toPlainText(), "line one\n");
    QuickNoteView other(env, WidgetSize::wide, WidgetInstance{});
    view.editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(view.editor(), "two");
    EXPECT_EQ(notes.text(), "line one\r\ntwo");
    EXPECT_EQ(other.editor()->toPlainText(), "line one\ntwo") << "another note tile follows";
    // Typing in the second view checks the way back: both editors follow the store, whichever of
    // them made the edit.
    other.editor()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(other.editor(), ">");
    EXPECT_EQ(notes.text(), ">line one\r\ntwo");
    EXPECT_EQ(view.editor()->toPlainText(), ">line one\ntwo");
    // Brings the pending text to disk, so that the file itself can be compared.
    notes.flush();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), ">line one\r\ntwo");
}

// The note wraps its lines at the tile's width: typing never scrolls it sideways, also when a
// space typed at the end of a full line leaves the cursor past the edge (the first letters of
// every line were hidden then).
TEST_F(Tiles, NoteNeverScrollsSideways)
{
    for (const WidgetSize size : {WidgetSize::large, WidgetSize::wide}) {
        QuickNoteView view(env, size, WidgetInstance{});
        view.resize(size == WidgetSize::large ? QSize(156, 156) : QSize(328, 156));
        view.show();
        // Keyboard focus needs an exposed and active window, so the view is shown, waited for and
        // activated before any typing.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        QApplication::setActiveWindow(&view);
        view.editor()->setFocus();
        QString typed;
        for (int i = 0; i < 60; ++i) {
            QTest::keyClick(view.editor(), Qt::Key_End, Qt::ControlModifier);
            // The words run from one to seven letters m and then start again, so that lines fill
            // up at different points and a space lands at the edge sooner or later.
            const QString word = QString(" w%1").arg(QString(i % 7 + 1, QChar('m')));
            typed += word;
            QTest::keyClicks(view.editor(), word);
            // Lets pending layout and scrolling happen before the scroll bar is read.
            QCoreApplication::processEvents();
            ASSERT_EQ(view.editor()->horizontalScrollBar()->value(), 0) << "after " << typed.toStdString();
        }
        // Both sizes edit the same note, so it is emptied for the second one to start from a blank
        // text.
        view.editor()->selectAll();
        QTest::keyClick(view.editor(), Qt::Key_Delete);
    }
}

TEST_F(Tiles, ShortcutRowsRunAndUnpinAndTheDialogPins)
{
    shortcuts.add("Backup");
    shortcuts.add("VPN");
    ShortcutsView view(env, WidgetSize::large, WidgetInstance{});
    draw(view, {140, 140});
    // Two tap areas for each shortcut, run and unpin, and one for the add row. With two shortcuts,
    // index 3 is the unpin button of the second.
    ASSERT_EQ(view.taps().count(), 2 * 2 + 1);
    view.taps().tap(view.taps().rect(0).center()); // run "Backup"
    view.taps().tap(view.taps().rect(0).center());
    EXPECT_EQ(runner->runs.size(), 2);
    view.taps().tap(view.taps().rect(3).center()); // unpin "VPN"
    EXPECT_EQ(shortcuts.names(), QStringList({"Backup"}));

    struct Case {
        const char* typed;
        bool add;
        // The whole list expected afterwards. The cases build on each other: the name added by the
        // first is still there in the next two, where cancelling and a blank name change nothing.
        QStringList names;
    };
    const Case cases[] = {
        {"  Morning routine \n", true, {"Backup", "Morning routine"}},
        {"Cancelled", false, {"Backup", "Morning routine"}},
        {"   ", true, {"Backup", "Morning routine"}},
    };
    for (const Case& c : cases) {
        // The number of rows has changed since the last drawing. The add row is the last tap area,
        // however many shortcuts stand above it.
        draw(view, {140, 140});
        view.taps().tap(view.taps().rect(view.taps().count() - 1).center()); // "Add shortcut"
        AddShortcutDialog* dialog = view.addDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->field()->setText(c.typed);
        const auto buttons = dialog->findChildren<QPushButton*>();
        for (QPushButton* b : buttons)
            if (b->text() == (c.add ? "Add" : "Cancel"))
                b->click();
        EXPECT_EQ(shortcuts.names(), c.names) << c.typed;
        // A closed dialog is removed by deferred deletion, and with no event loop running here
        // those events have to be sent by hand. After that the view must no longer point to it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(view.addDialog(), nullptr);
    }
}

// The dialog that pins a shortcut is a dialog of the panel's window, kept above other windows as
// the panel is: a window manager stacks it over the panel, not under it.
TEST_F(Tiles, TheShortcutDialogStandsAboveThePanel)
{
    QWidget panel; // the panel's window the tile sits in
    panel.resize(300, 300);
    // The panel owns the view as its child; the test deletes it early to see what becomes of the
    // dialog.
    auto* view = new ShortcutsView(env, WidgetSize::large, WidgetInstance{}, &panel);
    view->setGeometry(10, 10, 140, 140);
    panel.show();
    view->openAddDialog();
    AddShortcutDialog* dialog = view->addDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->isVisible());
    // A widget has a window handle once its native window exists, so this is checked before the
    // handle is used.
    ASSERT_TRUE(dialog->windowHandle());
    EXPECT_EQ(dialog->windowHandle()->transientParent(), panel.windowHandle());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    delete view; // the dialog outlives the tile
    EXPECT_TRUE(dialog->isVisible());
    // Closes the dialog, which no longer has a tile to look after it.
    dialog->reject();
}

TEST(QuickNoteWidgetTest, AnEditKeepsTheRestOfTheNoteExactly)
{
    // Shown as a plain space and as a line feed in the editor, so an edit must not write those
    // replacements back to the store.
    const QString nbsp = QString(QChar(0x00A0)), ls = QString(QChar(0x2028));
    struct Case {
        QString stored, shown, edited, expected;
    };
    // Only the difference between shown and edited text is carried over to the stored one. Going
    // from "1\n2\n3" to "1\n3" removes "2" and its line break, which is CR LF in the store, so
    // both characters go while the separator after "1" stays.
    const Case cases[] = {
        {"a\r\nb\r\nc", "a\nb\nc", "a\nbX\nc", "a\r\nbX\r\nc"},          // typing between CR LF lines
        {"a\r\nb", "a\nb", "a\nb\n", "a\r\nb\n"},                        // Return types a line feed
        {"x" + nbsp + "y\rz", "x y\nz", "x y\nz!", "x" + nbsp + "y\rz!"}, // other characters shown differently
        {"1" + ls + "2\r\n3", "1\n2\n3", "1\n3", "1" + ls + "3"},        // deleting a line
        {"same", "same", "same", "same"},
        {"abc\r\n", "abc\n", "", ""},                                   // everything deleted
        {"", "", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuickNoteWidget::applyEdit(c.stored, c.shown, c.edited), c.expected) << c.edited.toStdString();
}

// Two shortcuts on the wide tile leave the "Add shortcut" row inside the tile.
TEST_F(Tiles, WideShortcutsKeepTheAddRowInside)
{
    shortcuts.add("Backup");
    shortcuts.add("VPN");
    ShortcutsView view(env, WidgetSize::wide, WidgetInstance{});
    draw(view, {140, 54});
    // Here the complete tap areas must lie inside the 54 pixels of height, not just their centres.
    ASSERT_EQ(view.taps().count(), 2 * 2 + 1);
    for (int i = 0; i < view.taps().count(); ++i)
        EXPECT_TRUE(QRectF(view.rect()).contains(view.taps().rect(i))) << i;
}

// With nothing playing, every size says so whole.
TEST_F(Tiles, MediaTileSaysNothingIsPlayingWhole)
{
    for (WidgetSize size : MediaWidget::metadata().allowedSizes) {
        MediaWidgetView view(env, size, WidgetInstance{});
        // A span of 1 gives 86 - 32 = 54 and a span of 2 gives 140, the sizes used for drawing in
        // the tests above.
        view.resize(colSpan(size) * 86 - 32, rowSpan(size) * 86 - 32);
        const auto texts = TextRecorder::texts(view);
        EXPECT_TRUE(TextRecorder::showsWhole(texts, "Nothing playing", view.size()))
            << toString(size).toStdString() << ": " << TextRecorder::describe(texts, view.size()).toStdString();
    }
}

// A long title on the large tile is broken between words over two lines beside the cover, the
// font shrinking as far as it may for the whole title to fit; only a title still too long then
// is cut, at the end of its last line.
TEST_F(Tiles, MediaTitleWrapsByWordsAndCutsOnlyItsLastLine)
{
    struct Case {
        QString title;
        QStringList lines; // a line ending in "…" stands for one that starts so and is cut
    };
    const Case cases[] = {
        {"A Symphony", {"A Symphony"}},
        {"A Remarkably Long Title", {"A Remarkably", "Long Title"}},
        {"Remarkably Unforgettable", {"Remarkably", "Unforgettable"}},
        {"A Remarkably Long Song Title That Goes On", {"A Remarkably", "Long Song…"}},
    };
    for (const Case& c : cases) {
        players->applications.clear();
        players->current = track(c.title, "Band", "Playing", 10, 100);
        media.refresh();
        MediaWidgetView view(env, WidgetSize::large, WidgetInstance{});
        view.resize(140, 140);
        const auto texts = TextRecorder::texts(view);
        // The title's lines: what is drawn at the subtitle's left edge before it.
        const auto subtitle = TextRecorder::find(texts, "Band");
        ASSERT_TRUE(subtitle) << c.title.toStdString();
        QStringList lines;
        // Texts are recorded in the order they are painted, so the loop stops at the subtitle. The
        // left edge tells title lines from other texts, with half a pixel of tolerance.
        for (const TextRecorder::Text& t : texts) {
            if (t.text == "Band")
                break;
            if (qAbs(t.box.left() - subtitle->box.left()) < 0.5)
                lines << t.text;
        }
        const std::string what = c.title.toStdString() + ": " + lines.join(" | ").toStdString();
        ASSERT_EQ(lines.size(), c.lines.size()) << what;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // For a cut line the exact place of the cut is left open: "Long Song…" loses its
            // ellipsis for the comparison, so "Long Song T…" would pass as well.
            if (c.lines[i].endsWith(QChar(0x2026))) {
                EXPECT_TRUE(lines[i].startsWith(c.lines[i].chopped(1)) && lines[i].endsWith(QChar(0x2026))) << what;
            } else {
                EXPECT_EQ(lines[i], c.lines[i]) << what;
            }
        }
        // A line with the right words could still run out of the tile, so the right edge of its
        // box is checked too.
        for (const TextRecorder::Text& t : texts) {
            if (lines.contains(t.text)) {
                EXPECT_LE(t.box.right(), view.width() + 0.5) << what;
            }
        }
    }
}
