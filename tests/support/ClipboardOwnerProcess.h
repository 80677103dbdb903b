#pragma once
// What the clipboard readers' tests share: a clipboard owner program on the test's display (the X
// server's or the compositor's), the limits the readers are given, and one read waited for.
#include "Platform/WindowSystem/Clipboard.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace ClipboardReaderTests {

// The text of the owner's --bytes: counting lines ("0\n1\n2\n...") cut at `bytes`.
inline QString countingLines(qsizetype bytes)
{
    QString text;
    text.reserve(bytes + 16);
    for (qsizetype k = 0; text.size() < bytes; ++k)
        text += QString::number(k) + QLatin1Char('\n');
    text.truncate(bytes);
    return text;
}

// An owner program (`program`) started with `displayVariable` naming the test's display, once it
// says it owns the selection.
class Owner {
public:
    Owner(const QString& program, const QString& displayVariable, const QByteArray& display, const QStringList& args)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(displayVariable, QString::fromUtf8(display));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(program, args);
        owning = waitFor("OWNING");
    }
    ~Owner()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    bool waitFor(const QByteArray& line)
    {
        for (;;) {
            while (process_.canReadLine()) {
                const QByteArray got = process_.readLine().trimmed();
                output_ << QString::fromUtf8(got);
                if (got == line)
                    return true;
            }
            if (!process_.waitForReadyRead(30000))
                return false;
        }
    }
    QString output() const { return output_.join(QLatin1Char(' ')); }
    bool owning = false;

private:
    QProcess process_;
    QStringList output_;
};

inline constexpr qsizetype kLimit = 2 * 1024 * 1024;

inline ClipboardReadLimits testLimits()
{
    ClipboardReadLimits limits;
    limits.maxBytes = kLimit;
    limits.quiet = std::chrono::milliseconds(1500);
    limits.whole = std::chrono::seconds(30);
    return limits;
}

// One read, and its answer once it comes.
template <typename Reader>
std::optional<ClipboardContent> readOnce(Reader& reader)
{
    auto promise = std::make_shared<std::promise<std::optional<ClipboardContent>>>();
    std::future<std::optional<ClipboardContent>> answer = promise->get_future();
    reader.read([promise](std::optional<ClipboardContent> content) { promise->set_value(std::move(content)); });
    if (answer.wait_for(std::chrono::seconds(120)) != std::future_status::ready) {
        ADD_FAILURE() << "the read never ended";
        return std::nullopt;
    }
    return answer.get();
}

} // namespace ClipboardReaderTests
