#pragma once
// The application's log: one subsystem ("org.ridgelark.Ridgelark") with a category per area.
// Lines go to the systemd journal when one is running and never to standard error; only
// trace() mirrors its lines to standard error, and only while the debug flag is on.
#include <QString>
#include <functional>
#include <vector>

enum class LogLevel { debug, info, standard, error, fault };

struct LogRecord {
    QString subsystem;
    QString category;
    LogLevel level = LogLevel::standard;
    QString message;
};

class Logger {
public:
    static constexpr const char* kSubsystem = "org.ridgelark.Ridgelark";
    explicit Logger(QString category) : category_(std::move(category)) {}
    const QString& category() const { return category_; }
    void log(LogLevel level, const QString& message) const;
    void debug(const QString& m) const { log(LogLevel::debug, m); }
    void info(const QString& m) const { log(LogLevel::info, m); }
    void notice(const QString& m) const { log(LogLevel::standard, m); }
    void error(const QString& m) const { log(LogLevel::error, m); }
    void fault(const QString& m) const { log(LogLevel::fault, m); }

private:
    QString category_;
};

// The application's logger, category "app", created on first use.
const Logger& appLog();

// Logs one line at info level through appLog(); while trace mirroring is on the same text and a
// line feed also go to standard error.
void trace(const QString& message);
// Switches the standard-error copy of trace lines; off until the application turns it on.
void setTraceMirroring(bool on);

// Observers of every log record, for tests and diagnostics. Sinks run on the logging thread.
namespace LogSinks {
using Sink = std::function<void(const LogRecord&)>;
int add(Sink sink);
void remove(int token);
}

// Collects the log records written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::vector<LogRecord> records() const;
    bool contains(const QString& message, const QString& category = {}) const;
    QStringList messages() const;
    void clear();

private:
    struct State;
    State* state_;
    int token_;
};
