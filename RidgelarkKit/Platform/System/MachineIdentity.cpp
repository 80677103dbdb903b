/*
 * Gathers the processor name, product name and kernel release from files under the two roots. Each
 * text passes through nonEmptyOr(), which puts the struct's default in place of a missing or blank
 * one. Nothing is cached: IdentityFiles keeps only the roots, and each read() opens the files
 * again.
 */
#include "Platform/System/MachineIdentity.h"

#include "Platform/System/SysfsFiles.h"

namespace {

QString nonEmptyOr(const std::optional<QString>& text, const QString& fallback)
{
    if (!text)
        return fallback;
    QString t = *text;
    // Removed before trimming, because trimmed() does not treat NUL as white space and would stop
    // at it.
    t.remove(QChar(0)); // device-tree strings end with a NUL
    t = t.trimmed();
    return t.isEmpty() ? fallback : t;
}

// The value of the first "field : value" line of /proc/cpuinfo with that field name.
std::optional<QString> cpuinfoField(const QString& cpuinfo, QLatin1String field)
{
    for (const QStringView line : QStringView(cpuinfo).split(u'\n')) {
        // Splits at the first colon, so the value may contain colons of its own.
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0 || line.left(colon).trimmed() != field)
            continue;
        const QString value = line.mid(colon + 1).trimmed().toString();
        // A field with an empty value does not end the search; a later line with the same name may
        // still supply one.
        if (!value.isEmpty())
            return value;
    }
    return std::nullopt;
}

} // namespace

MachineIdentity MachineIdentity::read(const QString& procRoot, const QString& sysRoot)
{
    MachineIdentity id;
    // Copied from the new object before chip is overwritten, so the fallback text is defined in
    // the struct alone.
    const QString unknown = id.chip;
    const QString cpuinfo = SysfsFiles::readText(procRoot + QStringLiteral("/cpuinfo"), 1024 * 1024).value_or(QString());
    auto chip = cpuinfoField(cpuinfo, QLatin1String("model name"));
    // Each further source is asked only while the earlier ones gave nothing; a blank "model name"
    // counts as nothing here, because cpuinfoField() passes over it.
    if (!chip)
        chip = cpuinfoField(cpuinfo, QLatin1String("Hardware"));
    if (!chip)
        chip = SysfsFiles::readText(sysRoot + QStringLiteral("/firmware/devicetree/base/model"), 256);
    id.chip = nonEmptyOr(chip, unknown);
    id.model = nonEmptyOr(SysfsFiles::readText(sysRoot + QStringLiteral("/class/dmi/id/product_name"), 256), unknown);
    id.osBuild = nonEmptyOr(SysfsFiles::readText(procRoot + QStringLiteral("/sys/kernel/osrelease"), 256), unknown);
    return id;
}

namespace {
class IdentityFiles final : public MachineIdentitySource {
public:
    IdentityFiles(QString proc, QString sys) : proc_(std::move(proc)), sys_(std::move(sys)) {}
    MachineIdentity read() const override { return MachineIdentity::read(proc_, sys_); }

private:
    QString proc_;
    QString sys_;
};
} // namespace

std::unique_ptr<MachineIdentitySource> MachineIdentitySource::files(const QString& procRoot, const QString& sysRoot)
{
    return std::make_unique<IdentityFiles>(procRoot, sysRoot);
}
