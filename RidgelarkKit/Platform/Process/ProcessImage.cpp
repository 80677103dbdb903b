#include "Platform/Process/ProcessImage.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

class LinuxProcessImage final : public ProcessImage {
public:
    QString executablePath() const override { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

    bool replace(const QString& program, const QStringList& arguments, QString* error) override
    {
        const QByteArray path = QFile::encodeName(program);
        std::vector<QByteArray> storage;
        storage.push_back(path);
        for (const QString& a : arguments)
            storage.push_back(QFile::encodeName(a));
        std::vector<char*> argv;
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        ::execv(path.constData(), argv.data());
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
};

} // namespace

std::shared_ptr<ProcessImage> ProcessImage::system()
{
    return std::make_shared<LinuxProcessImage>();
}
