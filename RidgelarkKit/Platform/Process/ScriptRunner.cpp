/*
 * Starts a script by name in three steps: the name is checked, the joined path must be an
 * executable file, and the launcher then starts it detached. A refused name is logged, while a
 * missing or non-executable file just gives false.
 */
#include "Platform/Process/ScriptRunner.h"

#include "Platform/Core/Log.h"
#include "Platform/Process/Launcher.h"

#include <QDir>
#include <QFileInfo>

namespace {

const Logger& shortcutsLog()
{
    static const Logger log(QStringLiteral("Shortcuts"));
    return log;
}

class ProcessScriptRunner final : public ScriptRunner {
public:
    explicit ProcessScriptRunner(std::shared_ptr<Launcher> launcher) : launcher_(std::move(launcher)) {}

    bool run(const QString& folder, const QString& name) override
    {
        if (!isPlainName(name)) {
            shortcutsLog().notice(QStringLiteral("Not running \"%1\": not a plain file name").arg(name));
            return false;
        }
        const QString program = QDir(folder).filePath(name);
        const QFileInfo info(program);
        // Both tests follow symbolic links, so a link to an executable file counts as one.
        if (!info.isFile() || !info.isExecutable())
            return false;
        // An argument list and no shell: the name can only ever name this one file.
        return launcher_->startDetached(program, {}, folder);
    }

private:
    std::shared_ptr<Launcher> launcher_;
};

} // namespace

bool ScriptRunner::isPlainName(const QString& name)
{
    // A slash would let run() leave the folder: filePath() returns "/bin/x" unchanged, and "../x"
    // climbs out.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.startsWith(QLatin1Char('-')) && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

std::unique_ptr<ScriptRunner> ScriptRunner::system(std::shared_ptr<Launcher> launcher)
{
    return std::make_unique<ProcessScriptRunner>(std::move(launcher));
}
