#include "Platform/WindowSystem/Clipboard.h"

#include "Platform/WindowSystem/X11SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPointer>

namespace {

// The type a password manager puts beside a secret it copies, with the value "secret".
const QString kSecretHint = QStringLiteral("x-kde-passwordManagerHint");

class SystemClipboard final : public Clipboard {
public:
    qint64 changeCount() override
    {
        follow();
        return count_;
    }

    void read(QObject* context, ReadDone done) override
    {
        QPointer<QObject> guard(context);
        QClipboard* board = QGuiApplication::clipboard();
        if (board && !board->ownsClipboard() && x11()) {
            // Another program's content, read on the reader's thread and handed back here.
            x11_->read([this, guard, done](std::optional<ClipboardContent> content) {
                QMetaObject::invokeMethod(
                    &context_,
                    [guard, done, content = std::move(content)] {
                        if (guard)
                            done(content);
                    },
                    Qt::QueuedConnection);
            });
            return;
        }
        // Our own content, or a platform whose clipboard Qt reads on this thread (Wayland's is
        // read through a pipe that Qt waits on with a time limit of its own).
        QMetaObject::invokeMethod(
            &context_,
            [guard, done, content = readHere()] {
                if (guard)
                    done(content);
            },
            Qt::QueuedConnection);
    }

    void writeText(const QString& text) override
    {
        follow();
        if (QClipboard* board = QGuiApplication::clipboard())
            board->setText(text, QClipboard::Clipboard);
    }

    void writeSecret(const QString& text) override
    {
        follow();
        QClipboard* board = QGuiApplication::clipboard();
        if (!board)
            return;
        auto* data = new QMimeData;
        data->setText(text);
        data->setData(kSecretHint, QByteArrayLiteral("secret"));
        board->setMimeData(data, QClipboard::Clipboard);
    }

private:
    void follow()
    {
        if (following_)
            return;
        following_ = true;
        if (QClipboard* board = QGuiApplication::clipboard())
            QObject::connect(board, &QClipboard::dataChanged, &context_, [this] { ++count_; });
    }

    static ClipboardContent readHere()
    {
        ClipboardContent content;
        QClipboard* board = QGuiApplication::clipboard();
        const QMimeData* data = board ? board->mimeData(QClipboard::Clipboard) : nullptr;
        if (!data)
            return content;
        content.secret = data->hasFormat(kSecretHint) && data->data(kSecretHint).trimmed() == "secret";
        if (data->hasText())
            content.text = data->text();
        return content;
    }

    X11SelectionReader* x11()
    {
        if (!x11_ && QGuiApplication::platformName() == QLatin1String("xcb"))
            x11_ = std::make_unique<X11SelectionReader>(QByteArray());
        return x11_.get();
    }

    QObject context_; // lives on the main thread; answers of the reader's thread come through it
    bool following_ = false;
    qint64 count_ = 0;
    // Declared after context_: ends its thread before context_ goes.
    std::unique_ptr<X11SelectionReader> x11_;
};

} // namespace

std::unique_ptr<Clipboard> Clipboard::system()
{
    return std::make_unique<SystemClipboard>();
}
