#include "Platform/Files/FileSteps.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A fresh folder "<parent>/<prefix>XXXXXX" of mode 0700; empty when it cannot be made.
QString makeUniqueFolder(const QString& parent, const QString& prefix)
{
    QByteArray templ = QFile::encodeName(parent + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (char* made = ::mkdtemp(templ.data()))
        return QFile::decodeName(made);
    return QString();
}

} // namespace

bool FileSteps::rename(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

FileSteps::Exchange FileSteps::exchange(const QString& a, const QString& b)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE)
        == 0)
        return Exchange::done;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? Exchange::unsupported : Exchange::failed;
}

QString FileSteps::makePrivateFolder(const QString& parent, const QString& prefix)
{
    return makeUniqueFolder(parent, prefix);
}

FileSteps::FolderLock::FolderLock(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileSteps::FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileSteps::isPrivateFolder(const QString& path, Links links, Others others)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if ((links == Links::follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return others == Others::shutOut && ::chmod(native.constData(), 0700) == 0;
}

std::optional<QString> FileSteps::makeOwnedFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const auto failed = [&path] {
        return QStringLiteral("Could not create the folder \"%1\": %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return failed();
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0)
        return failed();
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QStringLiteral("The folder \"%1\" is not a directory owned by this user").arg(path);
    return std::nullopt;
}

QString FileSteps::privateTemporaryFolder(const QString& temporaryFolder)
{
    // The folder made for one temporary base stays in use while that base does.
    static QString cached, cachedBase;
    const QString& base = temporaryFolder;
    if (!cached.isEmpty() && cachedBase == base && isPrivateFolder(cached, Links::refuse, Others::shutOut))
        return cached;
    cachedBase = base;
    const QString named = base + QStringLiteral("/ridgelark-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(named).constData(), 0700);
    if (isPrivateFolder(named, Links::refuse, Others::shutOut)) {
        cached = named;
        return cached;
    }
    // Someone else holds the name: make a fresh folder that only we can reach.
    const QString made = makeUniqueFolder(base, QStringLiteral("ridgelark-%1-").arg(::getuid()));
    if (!made.isEmpty()) {
        cached = made;
        return cached;
    }
    return named;
}
