#pragma once
// A folder mounted onto another (a bind mount) for the life of the object: what a mount point
// inside a folder looks like to code that walks it. Mounting takes root (or a user namespace);
// where it is not permitted, mounted() is false and why() says so, and the test skips.
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>

class BindMount {
public:
    BindMount(const QString& from, const QString& onto) : onto_(QFile::encodeName(onto))
    {
        if (::mount(QFile::encodeName(from).constData(), onto_.constData(), nullptr, MS_BIND, nullptr) == 0)
            mounted_ = true;
        else
            why_ = QStringLiteral("mounting is not permitted here (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    }
    ~BindMount()
    {
        if (mounted_)
            ::umount2(onto_.constData(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool mounted() const { return mounted_; }
    const QString& why() const { return why_; }

private:
    QByteArray onto_;
    bool mounted_ = false;
    QString why_;
};
