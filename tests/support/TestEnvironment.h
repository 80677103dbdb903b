#pragma once
#include "Platform/Process/Environment.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class UserDefaults;

namespace TestEnvironment {
// An environment whose home, XDG folders (the runtime folder private) and temporary folder lie
// in `root`; the folders are made. What the tests hand the code under test in place of the
// process's variables.
Environment rootedIn(const QString& root);

// The test launcher. A test process must never touch the developer's real settings or sound
// server, and neither Qt nor the libraries the tests load take their folders from anything but
// the process's variables; so the first start makes a fresh root folder and runs this program
// again in its place (the same process), with HOME, the XDG folders and the sound server pointing
// into that root and QT_QPA_PLATFORM "offscreen" unless set. Returns the exit status when that
// failed; nullopt in the relaunched process, which goes on.
std::optional<int> relaunchIsolated(char** argv);
// The root folder of this test process (removed by finish()).
QString root();
void finish();
}

// A fresh in-memory-or-file UserDefaults for one test, handed to the stores it builds.
class ScopedDefaults {
public:
    explicit ScopedDefaults(bool onDisk = false);
    ~ScopedDefaults();
    operator UserDefaults&() { return *defaults_; }
    UserDefaults& defaults() { return *defaults_; }
    QString path() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<UserDefaults> defaults_;
};
