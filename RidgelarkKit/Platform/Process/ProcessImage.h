#pragma once
// The running program as a file: where its executable lies, and replacing the process with
// another program (the relaunch after an update).
#include <QString>
#include <QStringList>
#include <memory>

class ProcessImage {
public:
    virtual ~ProcessImage() = default;
    // The absolute path of the running executable (/proc/self/exe); empty when unknown.
    virtual QString executablePath() const = 0;
    // Replaces this process with `program`, started with `arguments` (execv: no shell, the same
    // process id, the environment kept). Returns only when that failed, with the reason in `error`.
    virtual bool replace(const QString& program, const QStringList& arguments, QString* error) = 0;

    static std::shared_ptr<ProcessImage> system();
};
