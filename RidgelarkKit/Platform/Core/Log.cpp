/*
 * Each log line becomes one record that goes first to the registered sinks and then to the
 * journal, if its socket was found. trace() takes the same path through the application's logger
 * and can add a copy on standard error. The sinks sit in one process-wide table under a mutex, and
 * LogCapture is a sink that gathers records in a state with a mutex of its own.
 */
#include "Platform/Core/Log.h"

#include "Platform/Core/Journal.h"

#include <QFileInfo>
#include <QMutex>
#include <QStringList>
#include <atomic>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

struct SinkTable {
    QMutex mutex;
    // Counts up and takes no number back, so removing a token twice cannot take out a newer sink.
    int next = 1;
    std::map<int, LogSinks::Sink> sinks;
};

SinkTable& sinkTable()
{
    static SinkTable table;
    return table;
}

bool journalAvailable()
{
    // Checked once, at the first log line; the answer then holds for the rest of the process.
    static const bool available = QFileInfo::exists(QString::fromLatin1(Journal::kSocket));
    return available;
}

int journalPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return 7;
    case LogLevel::info: return 6;
    case LogLevel::standard: return 5;
    case LogLevel::error: return 3;
    case LogLevel::fault: return 2;
    }
    // Reached only by a value outside the enum, which is then ranked like standard.
    return 5;
}

std::atomic<bool> g_mirrorTraces{false};

void writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        // write() may take only part of the bytes: of 10 with 4 taken, the next round offers the
        // last 6. A failure drops the rest.
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n <= 0)
            return;
        p += n;
        left -= n;
    }
}

} // namespace

void Logger::log(LogLevel level, const QString& message) const
{
    LogRecord record{QString::fromLatin1(kSubsystem), category_, level, message};
    {
        SinkTable& table = sinkTable();
        // Held while the sinks run, so a sink must not log, add or remove: this mutex is not
        // recursive and the thread would wait for itself.
        QMutexLocker lock(&table.mutex);
        for (auto& [token, sink] : table.sinks)
            sink(record);
    }
    if (journalAvailable()) {
        Journal::send(Journal::kSocket, {{"CODE_FILE", QByteArray(__FILE__)},
                                         {"CODE_LINE", QByteArray::number(__LINE__)},
                                         {"CODE_FUNC", QByteArray(__func__)},
                                         {"MESSAGE", message.toUtf8()},
                                         {"PRIORITY", QByteArray::number(journalPriority(level))},
                                         {"SYSLOG_IDENTIFIER", "ridgelark"},
                                         {"RIDGELARK_SUBSYSTEM", kSubsystem},
                                         {"RIDGELARK_CATEGORY", category_.toUtf8()}});
    }
}

const Logger& appLog()
{
    static const Logger logger(QStringLiteral("app"));
    return logger;
}

void setTraceMirroring(bool on)
{
    g_mirrorTraces.store(on, std::memory_order_relaxed);
}

void trace(const QString& message)
{
    appLog().info(message);
    if (g_mirrorTraces.load(std::memory_order_relaxed))
        writeAll(STDERR_FILENO, (message + QLatin1Char('\n')).toUtf8());
}

int LogSinks::add(Sink sink)
{
    SinkTable& table = sinkTable();
    QMutexLocker lock(&table.mutex);
    const int token = table.next++;
    table.sinks.emplace(token, std::move(sink));
    return token;
}

void LogSinks::remove(int token)
{
    SinkTable& table = sinkTable();
    QMutexLocker lock(&table.mutex);
    table.sinks.erase(token);
}

struct LogCapture::State {
    mutable QMutex mutex;
    std::vector<LogRecord> records;
};

LogCapture::LogCapture() : state_(new State)
{
    State* s = state_;
    token_ = LogSinks::add([s](const LogRecord& r) {
        QMutexLocker lock(&s->mutex);
        s->records.push_back(r);
    });
}

LogCapture::~LogCapture()
{
    // Must come before the delete: remove() waits for the table's mutex, so afterwards no logging
    // thread can still be inside the sink that uses the state.
    LogSinks::remove(token_);
    delete state_;
}

std::vector<LogRecord> LogCapture::records() const
{
    QMutexLocker lock(&state_->mutex);
    return state_->records;
}

// The message must match exactly; an empty category matches every record's.
bool LogCapture::contains(const QString& message, const QString& category) const
{
    QMutexLocker lock(&state_->mutex);
    for (const auto& r : state_->records)
        if (r.message == message && (category.isEmpty() || r.category == category))
            return true;
    return false;
}

QStringList LogCapture::messages() const
{
    QMutexLocker lock(&state_->mutex);
    QStringList out;
    for (const auto& r : state_->records)
        out << r.message;
    return out;
}

void LogCapture::clear()
{
    QMutexLocker lock(&state_->mutex);
    state_->records.clear();
}
