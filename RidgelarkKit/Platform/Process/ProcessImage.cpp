/*
 * Answers where the running executable lies from Linux's /proc, and passes its replacement on to a
 * launcher it shares ownership of.
 */
#include "Platform/Process/ProcessImage.h"

#include "Platform/Process/Launcher.h"

#include <QFile>

namespace {

class LinuxProcessImage final : public ProcessImage {
public:
    explicit LinuxProcessImage(std::shared_ptr<Launcher> launcher) : launcher_(std::move(launcher)) {}

    // The kernel maintains this link, so the answer depends neither on argv[0] nor on the working
    // directory.
    QString executablePath() const override { return QFile::symLinkTarget(QStringLiteral("/proc/self/exe")); }

    bool replace(const QString& program, const QStringList& arguments, QString* error) override
    {
        return launcher_->replace(program, arguments, error);
    }

private:
    std::shared_ptr<Launcher> launcher_;
};

} // namespace

std::shared_ptr<ProcessImage> ProcessImage::system(std::shared_ptr<Launcher> launcher)
{
    return std::make_shared<LinuxProcessImage>(std::move(launcher));
}
