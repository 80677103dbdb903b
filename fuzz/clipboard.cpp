// The clipboard history's capture: any text (UTF-16 code units, lone surrogates too), also
// repeated to as long as an entry keeps whole and beyond, is recorded exactly as it was copied up
// to that length and cut beyond it, its composed spelling counts as the same entry, a copy back
// gives the exact text and a cut entry is never copied back. The digest worked out in pieces is
// the digest of the whole composed form. The run's time limit per input (scripts/fuzz.sh) catches
// a comparison whose cost grows faster than the text.
#include "FuzzSupport.h"
#include "Platform/WindowSystem/Clipboard.h"
#include "Services/Desktop/ClipboardStore.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>

namespace {

class FuzzClipboard final : public Clipboard {
public:
    qint64 count = 0;
    ClipboardContent content;
    qint64 changeCount() override { return count; }
    void read(QObject*, ReadDone done) override { done(content); }
    void writeText(const QString& text) override
    {
        content = {text, false};
        ++count;
    }
    void writeSecret(const QString& text) override
    {
        content = {text, true};
        ++count;
    }
    void copyFromElsewhere(const QString& text)
    {
        content = {text, false};
        ++count;
    }
};


void captureAndWait(ClipboardStore& store)
{
    store.capture();
    while (store.isRecording())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (size_t i = 0; i + 1 < size; i += 2)
        text[qsizetype(i / 2)] = QChar(char16_t(data[i] | (data[i + 1] << 8)));
    if (text.isEmpty())
        return 0;
    const QString longText = text.repeated(ClipboardStore::kMaxWholeChars / text.size() + 1);
    const QString wholeText = longText.left(ClipboardStore::kMaxWholeChars);

    auto clipboard = std::make_shared<FuzzClipboard>();
    ClipboardStore store(clipboard);
    for (const QString& copied : {text, wholeText, longText}) {
        clipboard->copyFromElsewhere(copied);
        captureAndWait(store);
        FUZZ_CHECK(!store.entries().isEmpty());
        const bool cut = copied.size() > ClipboardStore::kMaxWholeChars;
        FUZZ_CHECK(store.entries().first().cut == cut);
        FUZZ_CHECK(store.history().first() == (cut ? store.entries().first().shown : copied));
        FUZZ_CHECK(store.heldChars() <= ClipboardStore::kMaxHeldChars);
        const qsizetype entries = store.entries().size();

        const QString key = ClipboardStore::comparisonKey(copied);
        FUZZ_CHECK(ClipboardStore::comparisonKey(key) == key);
        const QByteArray digest = QCryptographicHash::hash(
            QByteArrayView(reinterpret_cast<const char*>(key.utf16()), key.size() * qsizetype(sizeof(char16_t))),
            QCryptographicHash::Sha256);
        FUZZ_CHECK(ClipboardStore::comparisonDigest(copied) == digest);
        clipboard->copyFromElsewhere(key);
        captureAndWait(store);
        FUZZ_CHECK(store.entries().size() == entries);
        FUZZ_CHECK(store.entries().first().key == digest);

        clipboard->copyFromElsewhere(copied);
        captureAndWait(store);
        FUZZ_CHECK(store.copy(store.entries().first()) == !cut);
        FUZZ_CHECK(clipboard->content.text == copied);
    }
    return 0;
}
