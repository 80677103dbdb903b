#include "Platform/WindowSystem/Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QObject>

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

    ClipboardContent read() override
    {
        ClipboardContent content;
        QClipboard* board = QGuiApplication::clipboard();
        if (!board)
            return content;
        const QMimeData* data = board->mimeData(QClipboard::Clipboard);
        if (!data)
            return content;
        content.secret = data->hasFormat(kSecretHint) && data->data(kSecretHint).trimmed() == "secret";
        if (data->hasText())
            content.text = data->text();
        return content;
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

    QObject context_;
    bool following_ = false;
    qint64 count_ = 0;
};

} // namespace

std::unique_ptr<Clipboard> Clipboard::system()
{
    return std::make_unique<SystemClipboard>();
}
