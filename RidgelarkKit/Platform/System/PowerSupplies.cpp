#include "Platform/System/PowerSupplies.h"

#include <QElapsedTimer>

#include "Platform/Core/CheckedConversion.h"
#include "Platform/System/SysfsFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

class SysfsPowerSupplies final : public PowerSupplySource {
public:
    explicit SysfsPowerSupplies(QString root) : folder_(root + QStringLiteral("/class/power_supply/")) {}

    std::vector<PowerSupply> supplies() const override
    {
        std::vector<PowerSupply> list;
        bool gone = false;
        for (const QString& name : names()) {
            const auto uevent = SysfsFiles::readText(folder_ + name + QStringLiteral("/uevent"));
            if (!uevent) {
                gone = true;
                continue;
            }
            list.push_back({name, PowerSupplyMapping::parseUevent(*uevent)});
        }
        if (gone)
            listed_.invalidate(); // a supply went away: list the folder again next time
        return list;
    }

    std::optional<qint64> batteryTemperatureTenths() const override
    {
        // Laptops name their batteries BAT0, BAT1…: try those first without reading every uevent.
        for (const QString& name : names()) {
            if (!name.startsWith(QLatin1String("BAT")))
                continue;
            if (const auto tenths = SysfsFiles::readInteger(folder_ + name + QStringLiteral("/temp")))
                return tenths;
        }
        const auto list = supplies();
        const PowerSupply* battery = PowerSupplyMapping::firstBattery(list);
        if (!battery)
            return std::nullopt;
        return SysfsFiles::readInteger(folder_ + battery->name + QStringLiteral("/temp"));
    }

private:
    // The folder's entries, listed again every few seconds (a charger or a second battery shows
    // up within that time): the tiles read the supplies every second, and listing a sysfs folder
    // costs several system calls.
    const QStringList& names() const
    {
        if (!listed_.isValid() || listed_.hasExpired(kListSeconds * 1000)) {
            names_ = SysfsFiles::entries(folder_);
            listed_.start();
        }
        return names_;
    }

    static constexpr int kListSeconds = 5;
    QString folder_;
    mutable QStringList names_;
    mutable QElapsedTimer listed_;
};

std::optional<qint64> integerField(const PowerSupply& s, const char* key)
{
    const auto it = s.fields.find(QLatin1String(key));
    if (it == s.fields.end())
        return std::nullopt;
    bool ok = false;
    const qint64 v = it->trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QString textField(const PowerSupply& s, const char* key) { return s.fields.value(QLatin1String(key)).trimmed(); }

bool isExternalSource(const PowerSupply& s)
{
    const QString type = textField(s, "TYPE");
    return type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"));
}

// Minutes from an amount over a rate (both in the same family, µWh over µW or µAh over µA);
// nullopt when the rate is zero or missing.
std::optional<qint64> minutesFor(std::optional<qint64> amount, std::optional<qint64> rate)
{
    if (!amount || !rate || *rate == 0 || *amount < 0)
        return std::nullopt;
    const double hours = double(*amount) / std::fabs(double(*rate));
    return CheckedConversion::roundedInt64(hours * 60.0);
}

std::optional<qint64> secondsToMinutes(std::optional<qint64> seconds)
{
    if (!seconds || *seconds <= 0)
        return std::nullopt;
    return CheckedConversion::roundedInt64(double(*seconds) / 60.0);
}

} // namespace

namespace PowerSupplyMapping {

QMap<QString, QString> parseUevent(const QString& text)
{
    QMap<QString, QString> fields;
    static const QLatin1String prefix("POWER_SUPPLY_");
    for (const QStringView line : QStringView(text).split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0 || !line.startsWith(prefix))
            continue;
        fields.insert(line.mid(prefix.size(), eq - prefix.size()).toString(), line.mid(eq + 1).toString());
    }
    return fields;
}

std::vector<const PowerSupply*> systemBatteries(const std::vector<PowerSupply>& supplies)
{
    std::vector<const PowerSupply*> batteries;
    for (const PowerSupply& s : supplies) {
        if (textField(s, "TYPE") != QLatin1String("Battery"))
            continue;
        if (textField(s, "SCOPE") == QLatin1String("Device"))
            continue;
        if (integerField(s, "PRESENT").value_or(1) == 0)
            continue;
        batteries.push_back(&s);
    }
    return batteries;
}

const PowerSupply* firstBattery(const std::vector<PowerSupply>& supplies)
{
    const auto batteries = systemBatteries(supplies);
    return batteries.empty() ? nullptr : batteries.front();
}

std::optional<PowerSourceState> powerSourceState(const std::vector<PowerSupply>& supplies)
{
    const auto batteries = systemBatteries(supplies);
    if (batteries.empty())
        return std::nullopt;
    PowerSourceState d;

    // One amount for the whole machine, as the desktop's power service shows it: energies
    // (µWh, with power_now) summed over every battery, else charges (µAh, with current_now)
    // when every battery gives those; a driver that gives neither pair still gives its capacity
    // percentage, and the percentages are then averaged.
    const auto summed = [&](const char* nowKey, const char* fullKey, const char* rateKey) {
        struct Sum {
            qint64 now = 0, full = 0;
            std::optional<qint64> rate;
        };
        Sum sum;
        for (const PowerSupply* b : batteries) {
            const auto now = integerField(*b, nowKey), full = integerField(*b, fullKey);
            if (!now || !full)
                return std::optional<Sum>();
            // A battery that reports more than its full amount (or less than nothing) counts as
            // full (or empty): the sum, and so the percentage, stays within 0…100.
            sum.full += *full;
            sum.now += std::clamp<qint64>(*now, 0, std::max<qint64>(*full, 0));
            if (const auto rate = integerField(*b, rateKey))
                sum.rate = sum.rate.value_or(0) + std::llabs(*rate);
        }
        return std::optional<Sum>(sum);
    };
    auto sum = summed("ENERGY_NOW", "ENERGY_FULL", "POWER_NOW");
    if (!sum)
        sum = summed("CHARGE_NOW", "CHARGE_FULL", "CURRENT_NOW");
    std::optional<qint64> now, full, rate;
    if (sum) {
        now = sum->now;
        full = sum->full;
        rate = sum->rate;
        d.amountNow = *now;
        d.amountFull = *full;
    } else {
        qint64 percent = 0, count = 0;
        for (const PowerSupply* b : batteries) {
            if (const auto capacity = integerField(*b, "CAPACITY")) {
                percent += std::clamp<qint64>(*capacity, 0, 100);
                ++count;
            }
        }
        if (count > 0) {
            d.amountNow = percent;
            d.amountFull = qint64(100) * count;
        }
    }

    // The machine charges while any battery charges, and discharges while any discharges and
    // none charges (a full second battery says "Full" while the first one charges).
    bool charging = false, discharging = false;
    for (const PowerSupply* b : batteries) {
        const QString status = textField(*b, "STATUS");
        charging = charging || status == QLatin1String("Charging");
        discharging = discharging || status == QLatin1String("Discharging");
    }
    d.charging = charging;

    bool onAC = false;
    for (const PowerSupply& s : supplies)
        onAC = onAC || (isExternalSource(s) && integerField(s, "ONLINE").value_or(0) == 1);
    d.externalPower = onAC;

    // The driver's own estimate serves a single battery; several are estimated from the sums.
    const PowerSupply* only = batteries.size() == 1 ? batteries.front() : nullptr;
    if (discharging && !charging) {
        auto minutes = only ? secondsToMinutes(integerField(*only, "TIME_TO_EMPTY_NOW")) : std::nullopt;
        if (!minutes)
            minutes = minutesFor(now, rate);
        d.minutesToEmpty = minutes;
    } else if (charging) {
        auto minutes = only ? secondsToMinutes(integerField(*only, "TIME_TO_FULL_NOW")) : std::nullopt;
        if (!minutes && now && full)
            minutes = minutesFor(*full - *now, rate);
        d.minutesToFull = minutes;
    }
    return d;
}

std::optional<BatteryCapacity> batteryCapacity(const std::vector<PowerSupply>& supplies)
{
    const PowerSupply* battery = firstBattery(supplies);
    if (!battery)
        return std::nullopt;
    BatteryCapacity c;
    c.cycleCount = integerField(*battery, "CYCLE_COUNT");
    for (const char* family : {"ENERGY", "CHARGE"}) {
        const auto design = integerField(*battery, (QByteArray(family) + "_FULL_DESIGN").constData());
        const auto full = integerField(*battery, (QByteArray(family) + "_FULL").constData());
        if (design && full) {
            c.designFull = *design;
            c.full = *full;
            break;
        }
    }
    return c;
}

} // namespace PowerSupplyMapping

std::unique_ptr<PowerSupplySource> PowerSupplySource::sysfs(const QString& sysRoot)
{
    return std::make_unique<SysfsPowerSupplies>(sysRoot);
}
