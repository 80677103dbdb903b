/*
 * Gives a test process its own folder tree. relaunchIsolated() makes the root, lays it out with
 * rootedIn() and executes the program again with the root's path in RIDGELARK_TEST_ROOT; the
 * second start finds that variable and carries on. root() and finish() read the same variable, so
 * finish() belongs at the end of the relaunched process.
 */
#include "support/TestEnvironment.h"

#include "Platform/Files/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {
constexpr const char* kRootVariable = "RIDGELARK_TEST_ROOT";
}

Environment TestEnvironment::rootedIn(const QString& root)
{
    Environment environment;
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}, {"TMPDIR", "tmp"},
    };
    for (const auto& f : folders) {
        const QString path = root + QLatin1Char('/') + QLatin1String(f.folder);
        QDir().mkpath(path);
        environment.insert(QLatin1String(f.variable), path);
    }
    // The XDG rules want the runtime folder open to its owner only, mode 0700.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return environment;
}

std::optional<int> TestEnvironment::relaunchIsolated(char** argv)
{
    QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    // Any non-empty value marks a process already relaunched; without this check each start would
    // start another.
    if (!variables.value(QLatin1String(kRootVariable)).isEmpty())
        return std::nullopt;
    // mkdtemp() writes the chosen name over the X's, so the buffer must be writable and is decoded
    // only afterwards.
    QByteArray templ = QFile::encodeName(QDir::tempPath() + QStringLiteral("/ridgelark-tests-XXXXXX"));
    if (!::mkdtemp(templ.data())) {
        std::fprintf(stderr, "Cannot make the tests' root folder: %s\n", std::strerror(errno));
        return 1;
    }
    const QString root = QFile::decodeName(templ);
    const Environment rooted = rootedIn(root);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        variables.insert(QLatin1String(name), rooted.value(QLatin1String(name)));
    // The default sound server: nothing listens there unless a test starts its own server on it
    // (the event-sound library connects to the default server only).
    variables.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + root + QStringLiteral("/runtime/pulse-native"));
    if (variables.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty())
        variables.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    variables.insert(QLatin1String(kRootVariable), root);

    // The pointers in envp refer to these buffers, so they must live until execve().
    std::vector<QByteArray> entries;
    for (const QString& entry : variables.toStringList())
        entries.push_back(QFile::encodeName(entry));
    std::vector<char*> envp;
    for (QByteArray& entry : entries)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    ::execve("/proc/self/exe", argv, envp.data());
    // Reached only when execve() fails, since success replaces the running program.
    std::fprintf(stderr, "Cannot start the tests in their own folders: %s\n", std::strerror(errno));
    QDir(root).removeRecursively();
    return 1;
}

QString TestEnvironment::root()
{
    return qEnvironmentVariable(kRootVariable);
}

void TestEnvironment::finish()
{
    const QString folder = root();
    // An empty path would make QDir mean the working directory, and that would be deleted.
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
}

// dir_ is declared before defaults_, so the folder outlives the UserDefaults that may use it.
ScopedDefaults::ScopedDefaults(bool onDisk) : dir_(std::make_unique<QTemporaryDir>())
{
    defaults_ = std::make_unique<UserDefaults>(onDisk ? dir_->filePath("defaults.json") : QString());
}

// Defined here, where UserDefaults is a complete type, as unique_ptr needs to delete it.
ScopedDefaults::~ScopedDefaults() = default;

QString ScopedDefaults::path() const
{
    return defaults_->filePath();
}
