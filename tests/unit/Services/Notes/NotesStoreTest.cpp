/*
 * Checks that a note survives the way from file to text and back without losing a byte, and when
 * the store writes at all. Changes are published at once but written later: after a pause, on
 * flush(), or when the store is destroyed. A file that is not valid UTF-8 reads as an empty note,
 * and its bytes are moved to a ".unreadable" file before the first write replaces them.
 */
#include "Services/Notes/NotesStore.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

TEST(NotesStoreTest, TextComesBackByteForByte)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("note.txt");
    const QByteArray texts[] = {
        QByteArray("Einkauf:\r\n- Milch \xF0\x9F\xA5\x9B\r\n- Brot\n\n\xE6\x97\xA5\xE6\x9C\xAC\t\xD8\xB9\xD8\xB1\xD8\xA8\xD9\x8A"),
        QByteArray("\xEF\xBB\xBF" "starts with a byte-order mark"),
        QByteArray("no line feed at the end"),
        QByteArray(""),
    };
    for (const QByteArray& bytes : texts) {
        const QString text = NotesStore::decode(bytes).value_or("<undecodable>");
        {
            NotesStore store(path);
            store.open();
            // Going through another text makes sure there is a change to write, also for the empty
            // sample, which equals the text of a store without a file.
            store.setText(text + "x");
            store.setText(text);
            store.flush();
        }
        EXPECT_EQ(TestFiles::read(path), bytes);
        NotesStore again(path);
        again.open();
        EXPECT_EQ(again.text(), text);
        again.setText(text + "!"); // read, edited, written: nothing but the edit changes
        again.flush();
        EXPECT_EQ(TestFiles::read(path), bytes + "!");
    }
}

TEST(NotesStoreTest, NothingIsWrittenBeforeTheFirstChangeAndQuickTypingIsGathered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("note.txt");
    NotesStore store(path);
    store.open();
    EXPECT_EQ(store.text(), "");
    EXPECT_FALSE(QFile::exists(path));

    QSignalSpy published(&store, &NotesStore::textChanged);
    for (const char* typed : {"h", "he", "hel"})
        store.setText(typed);
    EXPECT_EQ(published.count(), 3) << "every change is published at once";
    EXPECT_FALSE(QFile::exists(path)) << "the write waits for a pause in typing";
    // The event loop has to run here, or the delayed write could not happen; three seconds is only
    // the upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 3000));
    EXPECT_EQ(TestFiles::read(path), "hel");

    // A change still pending when the store goes is written.
    {
        // This store is never opened or flushed, so the write can only come from its destruction
        // at the closing brace.
        NotesStore last(path);
        last.setText("hello");
        EXPECT_TRUE(last.hasPendingWrite());
    }
    EXPECT_EQ(TestFiles::read(path), "hello");
}

TEST(NotesStoreTest, AFileThatIsNotUtf8IsKeptAsideBeforeTheFirstWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("note.txt");
    const QByteArray bad[] = {
        QByteArray("caf\xE9"),          // Latin-1
        QByteArray("\xC0\xAF"),         // an overlong slash
        QByteArray("\xED\xA0\x80"),     // an encoded surrogate
        QByteArray("cut \xF0\x9F\xA5"), // a truncated sequence
    };
    for (const QByteArray& bytes : bad) {
        // Also removes the copy kept aside for the previous sample, so each one finds the
        // ".unreadable" name free. The directory itself goes too and is made again.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        TestFiles::write(path, bytes);
        NotesStore store(path);
        store.open();
        EXPECT_EQ(store.text(), "") << bytes.toHex().toStdString();
        EXPECT_EQ(TestFiles::read(path), bytes) << "reading never writes";
        store.setText("new");
        store.flush();
        EXPECT_EQ(TestFiles::read(path), "new");
        EXPECT_EQ(TestFiles::read(path + ".unreadable"), bytes) << bytes.toHex().toStdString();
    }
}
