#include "Platform/WindowSystem/Clipboard.h"

#include "Platform/Core/Log.h"
#include "Platform/WindowSystem/WaylandSelectionReader.h"
#include "Platform/WindowSystem/X11SelectionReader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>

namespace {

// The type a password manager puts beside a secret it copies, with the value "secret".
const QString kSecretHint = QStringLiteral("x-kde-passwordManagerHint");

// A type that only this process's copies offer beside their text: the Wayland reader tells them
// from other programs' by it. Random, not the process number, which another program in its own
// process namespace may have too.
QByteArray ownCopyType()
{
    return QByteArrayLiteral("application/x-ridgelark-copy-") +
           QByteArray::number(QRandomGenerator::system()->generate64(), 16);
}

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
        // Read on a reader's thread and handed back here.
        const auto handBack = [this, guard, done](std::optional<ClipboardContent> content) {
            QMetaObject::invokeMethod(
                &context_,
                [guard, done, content = std::move(content)] {
                    traceRead(content);
                    if (guard)
                        done(content);
                },
                Qt::QueuedConnection);
        };
        follow();
        if (wayland_) {
            // Ours too: Qt hands our own copy to the reader through the compositor, on this
            // thread, which the read leaves free.
            wayland_->read(handBack);
            return;
        }
        QClipboard* board = QGuiApplication::clipboard();
        if (board && !board->ownsClipboard() && x11()) {
            // Another program's content.
            x11_->read(handBack);
            return;
        }
        // Our own content, or a platform whose clipboard Qt reads on this thread (on Wayland
        // without data control, through a pipe that Qt waits on with a time limit of its own).
        QMetaObject::invokeMethod(
            &context_,
            [guard, done, content = readHere()] {
                traceRead(content);
                if (guard)
                    done(content);
            },
            Qt::QueuedConnection);
    }

    void writeText(const QString& text) override { write(text, false); }

    void writeSecret(const QString& text) override { write(text, true); }

private:
    void write(const QString& text, bool secret)
    {
        follow();
        QClipboard* board = QGuiApplication::clipboard();
        if (!board)
            return;
        auto* data = new QMimeData;
        data->setText(text);
        if (secret)
            data->setData(kSecretHint, QByteArrayLiteral("secret"));
        if (wayland_) {
            // The reader leaves this copy out when the compositor tells of it: it is counted here.
            data->setData(QString::fromLatin1(ownType_), QByteArrayLiteral("1"));
            ++count_;
        }
        board->setMimeData(data, QClipboard::Clipboard);
    }

    // What a read gave, without the text itself.
    static void traceRead(const std::optional<ClipboardContent>& content)
    {
        if (!content)
            trace(QStringLiteral("Clipboard read failed"));
        else if (!content->text)
            trace(QStringLiteral("Clipboard read: no text"));
        else
            trace(QStringLiteral("Clipboard read: %1 characters%2")
                      .arg(content->text->size())
                      .arg(content->secret ? QStringLiteral(", a secret") : QString()));
    }

    void follow()
    {
        if (following_)
            return;
        following_ = true;
        if (QGuiApplication::platformName() == QLatin1String("wayland")) {
            // Qt's own Wayland clipboard hears of a new selection only while one of the program's
            // surfaces has the keyboard, and then of the one made before, too: data control
            // tells of every selection after this moment, whoever has the keyboard.
            ownType_ = ownCopyType();
            wayland_ = std::make_unique<WaylandSelectionReader>(QByteArray(), [this] {
                QMetaObject::invokeMethod(&context_, [this] { ++count_; }, Qt::QueuedConnection);
            }, ownType_);
            if (wayland_->following()) {
                trace(QStringLiteral("Clipboard: following the Wayland selection through data control"));
                return;
            }
            wayland_.reset();
            trace(QStringLiteral("Clipboard: the compositor offers no data control; the selection is seen while "
                                 "the program has the keyboard"));
        }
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
    QByteArray ownType_;
    // Declared after context_: end their threads before context_ goes.
    std::unique_ptr<X11SelectionReader> x11_;
    std::unique_ptr<WaylandSelectionReader> wayland_;
};

} // namespace

std::unique_ptr<Clipboard> Clipboard::system()
{
    return std::make_unique<SystemClipboard>();
}
