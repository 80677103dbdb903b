#pragma once
// Runs the user's shortcuts: a shortcut is an executable file of that name in a folder of scripts
// (the program's is "shortcuts" in the application folder, the way file managers keep the user's
// scripts). A run starts the file with no arguments and no shell and does not wait for it.
#include <QString>
#include <memory>

class Launcher;

class ScriptRunner {
public:
    virtual ~ScriptRunner() = default;
    // Starts the file `name` of `folder`; false when the name is not a plain file name or nothing
    // could be started. Nothing else is reported.
    virtual bool run(const QString& folder, const QString& name) = 0;

    // Whether `name` can name a file in the folder: not empty, no "/" or NUL, not "." or "..",
    // not starting with "-".
    static bool isPlainName(const QString& name);

    // Starts the file through `launcher` as a child that runs on by itself, in the folder.
    static std::unique_ptr<ScriptRunner> system(std::shared_ptr<Launcher> launcher);
};
