#pragma once
// The running program as a file: where its executable lies, and replacing the process with
// another program (the relaunch after an update).
#include <QString>
#include <QStringList>
#include <memory>

class Launcher;

class ProcessImage {
public:
    virtual ~ProcessImage() = default;
    // The absolute path of the running executable (/proc/self/exe); empty when unknown.
    virtual QString executablePath() const = 0;
    // Replaces this process with `program`, started with `arguments` (no shell, the same process
    // id, the session's environment: the one the program started with). Returns only when that
    // failed, with the reason in `error`.
    virtual bool replace(const QString& program, const QStringList& arguments, QString* error) = 0;

    // This process; the replacement goes through `launcher`.
    static std::shared_ptr<ProcessImage> system(std::shared_ptr<Launcher> launcher);
};
