#pragma once
#include <QString>
#include <QTemporaryDir>
#include <memory>

class UserDefaults;

// Every test process runs with its own HOME and XDG folders under a temporary directory, so no
// test reads or writes the developer's real settings.
namespace TestEnvironment {
void prepare();
QString root();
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
