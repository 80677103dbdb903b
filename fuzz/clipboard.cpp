// The clipboard history's capture: any text (UTF-16 code units, lone surrogates too), also
// repeated to half a million characters, is recorded exactly as it was copied, its composed
// spelling counts as the same entry, and a copy back gives the exact text. The run's time limit
// per input (scripts/fuzz.sh) catches a comparison whose cost grows faster than the text.
#include "FuzzSupport.h"
#include "Platform/WindowSystem/Clipboard.h"
#include "Services/Desktop/ClipboardStore.h"

#include <QCoreApplication>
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

constexpr qsizetype kLongChars = 512 * 1024;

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
    QString longText = text.repeated(kLongChars / text.size() + 1);

    auto clipboard = std::make_shared<FuzzClipboard>();
    ClipboardStore store(clipboard);
    for (const QString& copied : {text, longText}) {
        clipboard->copyFromElsewhere(copied);
        captureAndWait(store);
        FUZZ_CHECK(!store.history().isEmpty());
        FUZZ_CHECK(store.history().first() == copied);
        const qsizetype entries = store.history().size();

        const QString key = ClipboardStore::comparisonKey(copied);
        FUZZ_CHECK(ClipboardStore::comparisonKey(key) == key);
        clipboard->copyFromElsewhere(key);
        captureAndWait(store);
        FUZZ_CHECK(store.history().size() == entries);
        FUZZ_CHECK(store.history().first() == key);

        store.copy(copied);
        FUZZ_CHECK(clipboard->content.text == copied);
    }
    return 0;
}
