#include "support/TestEnvironment.h"

#include "Platform/UserDefaults.h"

#include <QDir>

namespace {
QTemporaryDir* g_root = nullptr;
}

void TestEnvironment::prepare()
{
    g_root = new QTemporaryDir();
    const QString r = g_root->path();
    for (const char* sub : {"home", "config", "data", "cache", "runtime"})
        QDir().mkpath(r + QLatin1Char('/') + QLatin1String(sub));
    qputenv("HOME", (r + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (r + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (r + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (r + "/cache").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (r + "/runtime").toUtf8());
    QFile::setPermissions(r + "/runtime", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString TestEnvironment::root()
{
    return g_root ? g_root->path() : QString();
}

ScopedDefaults::ScopedDefaults(bool onDisk) : dir_(std::make_unique<QTemporaryDir>())
{
    defaults_ = std::make_unique<UserDefaults>(onDisk ? dir_->filePath("defaults.json") : QString());
    UserDefaults::setStandard(defaults_.get());
}

ScopedDefaults::~ScopedDefaults()
{
    UserDefaults::setStandard(nullptr);
}

QString ScopedDefaults::path() const
{
    return defaults_->filePath();
}
