/*
 * Finds the applesmc device once and then reads its temperatures by key. The scan started by
 * open() fills a map from key to value file and an ordered list of keys; celsius() needs only the
 * map and reads the value file afresh on each call. Before open() both are empty, so celsius()
 * gives no value.
 */
#include "Platform/System/AppleSmcSensors.h"

#include "Platform/System/SysfsFiles.h"

#include <QMap>
#include <algorithm>
#include <vector>

namespace {

class AppleSmcSysfs final : public AppleSmcSensors {
public:
    explicit AppleSmcSysfs(QString root) : root_(std::move(root)) {}

    bool open() override
    {
        if (!opened_) {
            // Set before the scan and not reset, so a negative result is kept too: this object
            // does not notice a driver that is loaded later.
            opened_ = true;
            present_ = scan();
        }
        return present_;
    }

    QStringList keys() const override { return keys_; }

    std::optional<double> celsius(const QString& key) override
    {
        const auto input = inputs_.constFind(key);
        if (input == inputs_.constEnd())
            return std::nullopt;
        const auto milli = SysfsFiles::readInteger(*input);
        if (!milli)
            return std::nullopt;
        // A file holding 45250 gives 45.25.
        return double(*milli) / 1000.0;
    }

private:
    bool scan();

    QString root_;
    bool opened_ = false;
    bool present_ = false;
    QStringList keys_;
    QMap<QString, QString> inputs_; // key → its tempN_input file
};

bool AppleSmcSysfs::scan()
{
    const QString hwmon = root_ + QStringLiteral("/class/hwmon/");
    for (const QString& device : SysfsFiles::entries(hwmon, QStringLiteral("hwmon"))) {
        const QString folder = hwmon + device + u'/';
        if (SysfsFiles::readText(folder + QStringLiteral("name"), 256).value_or(QString()).trimmed()
            != QLatin1String("applesmc"))
            continue;
        std::vector<std::pair<int, QString>> found;
        for (const QString& entry : SysfsFiles::entries(folder, QStringLiteral("temp"))) {
            const auto number = SysfsFiles::numberedName(entry, u"temp", u"_label");
            if (!number)
                continue;
            const QString key = SysfsFiles::readText(folder + entry, 64).value_or(QString()).trimmed();
            const bool ascii = std::all_of(key.begin(), key.end(), [](QChar c) { return c.unicode() < 0x80; });
            // An unreadable label became an empty string and fails the length test. Of two labels
            // with the same key the first is kept, so a key has one value file and appears once in
            // the list.
            if (key.size() != 4 || !ascii || inputs_.contains(key))
                continue;
            // The number ties the label to its value: temp3_label leads to temp3_input.
            inputs_.insert(key, folder + QStringLiteral("temp%1_input").arg(*number));
            found.push_back({number->toInt(), key});
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& f : found)
            keys_.append(f.second);
        // The first device with the right name ends the search, even when none of its labels was
        // usable; open() is then true while keys() is empty.
        return true;
    }
    return false;
}

} // namespace

std::unique_ptr<AppleSmcSensors> AppleSmcSensors::sysfs(const QString& sysRoot)
{
    return std::make_unique<AppleSmcSysfs>(sysRoot);
}
