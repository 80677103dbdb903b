/*
 * Reads the uevent and temp files of the entries in a sysfs root's class/power_supply folder and
 * turns the kernel's text fields into maps with fixed keys. The source object does the file
 * access; the mapping functions work only on the PowerSupply list they are given. Values stay text
 * until a lookup parses them, and a missing or malformed number becomes nullopt, on which callers
 * drop a key or try another field. The source's changing state is its cached folder listing, which
 * both of its readings share.
 */
#include "Platform/PowerSupplies.h"

#include <QElapsedTimer>

#include "Platform/CheckedConversion.h"
#include "Platform/SysfsFiles.h"

#include <cmath>

namespace {

class SysfsPowerSupplies final : public PowerSupplySource {
public:
    // Only the path is built here; nothing is read until the first call. The trailing slash
    // matters, as entry names are appended directly.
    explicit SysfsPowerSupplies(QString root) : folder_(root + QStringLiteral("/class/power_supply/")) {}

    std::vector<PowerSupply> supplies() const override
    {
        std::vector<PowerSupply> list;
        bool gone = false;
        for (const QString& name : names()) {
            const auto uevent = SysfsFiles::readText(folder_ + name + QStringLiteral("/uevent"));
            if (!uevent) {
                // One unreadable entry is left out, and the others are still returned.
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
            // A BAT entry without a readable temp does not end the search; the next one is tried.
            if (const auto tenths = SysfsFiles::readInteger(folder_ + name + QStringLiteral("/temp")))
                return tenths;
        }
        // No BAT entry gave a temperature, so the battery is found by its TYPE, whatever its name.
        // The list must outlive the pointer, which points into it.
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
        // The timer is invalid before the first listing and after supplies() met an unreadable
        // entry; otherwise a listing serves for 5 × 1000 = 5000 ms.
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

// Gives nullopt for an absent, empty or non-numeric field, so callers can tell a missing value
// from a real 0.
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
    // The prefix match also takes the longer USB type names, such as "USB_PD".
    return type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"));
}

// Minutes from an amount over a rate (both in the same family, µWh over µW or µAh over µA);
// nullopt when the rate is zero or missing.
std::optional<qint64> minutesFor(std::optional<qint64> amount, std::optional<qint64> rate)
{
    if (!amount || !rate || *rate == 0 || *amount < 0)
        return std::nullopt;
    // Some drivers report a negative current while discharging, so only the rate's size counts.
    // 30000000 µWh over 15000000 µW is 2 hours, hence 120 minutes.
    const double hours = double(*amount) / std::fabs(double(*rate));
    return CheckedConversion::roundedInt64(hours * 60.0);
}

std::optional<qint64> secondsToMinutes(std::optional<qint64> seconds)
{
    // Zero or less counts as no estimate, which lets the caller compute one from amount and rate
    // instead.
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
        // Splits at the first '=', so a value may hold more of them. In
        // "POWER_SUPPLY_TYPE=Battery" the prefix is 13 characters and eq is 17, which leaves the
        // 4-character key "TYPE". A repeated key keeps its last value.
        fields.insert(line.mid(prefix.size(), eq - prefix.size()).toString(), line.mid(eq + 1).toString());
    }
    return fields;
}

const PowerSupply* firstBattery(const std::vector<PowerSupply>& supplies)
{
    for (const PowerSupply& s : supplies) {
        if (textField(s, "TYPE") != QLatin1String("Battery"))
            continue;
        if (textField(s, "SCOPE") == QLatin1String("Device"))
            continue;
        // A battery whose driver gives no PRESENT field counts as present; only an explicit 0
        // passes it over.
        if (integerField(s, "PRESENT").value_or(1) == 0)
            continue;
        // Points into the caller's vector, so it is valid only while that vector lives unchanged.
        return &s;
    }
    return nullptr;
}

std::optional<QVariantMap> powerSourceDescription(const std::vector<PowerSupply>& supplies)
{
    const PowerSupply* battery = firstBattery(supplies);
    if (!battery)
        return std::nullopt;
    const PowerSupply& b = *battery;
    QVariantMap d;

    // Energy (µWh, with power_now) or charge (µAh, with current_now); a driver that gives
    // neither pair still gives its capacity percentage.
    std::optional<qint64> now, full, rate;
    // A family is taken only when it has both its amounts, and the rate comes from the same
    // family, so units never mix.
    if (integerField(b, "ENERGY_NOW") && integerField(b, "ENERGY_FULL")) {
        now = integerField(b, "ENERGY_NOW");
        full = integerField(b, "ENERGY_FULL");
        rate = integerField(b, "POWER_NOW");
    } else if (integerField(b, "CHARGE_NOW") && integerField(b, "CHARGE_FULL")) {
        now = integerField(b, "CHARGE_NOW");
        full = integerField(b, "CHARGE_FULL");
        rate = integerField(b, "CURRENT_NOW");
    }
    if (now && full) {
        d.insert(QStringLiteral("Current Capacity"), *now);
        d.insert(QStringLiteral("Max Capacity"), *full);
    } else if (const auto capacity = integerField(b, "CAPACITY")) {
        // Here now and full stay empty, so a time can come only from the driver's own TIME_TO
        // fields.
        d.insert(QStringLiteral("Current Capacity"), *capacity);
        d.insert(QStringLiteral("Max Capacity"), qint64(100));
    }

    const QString status = textField(b, "STATUS");
    const bool charging = status == QLatin1String("Charging");
    d.insert(QStringLiteral("Is Charging"), charging);

    bool onAC = false;
    // One online external supply is enough; one without an ONLINE field counts as offline.
    for (const PowerSupply& s : supplies)
        onAC = onAC || (isExternalSource(s) && integerField(s, "ONLINE").value_or(0) == 1);
    d.insert(QStringLiteral("Power Source State"), onAC ? QStringLiteral("AC Power") : QStringLiteral("Battery Power"));

    // Any status other than these two, such as "Full", leaves both time keys out.
    if (status == QLatin1String("Discharging")) {
        auto minutes = secondsToMinutes(integerField(b, "TIME_TO_EMPTY_NOW"));
        if (!minutes)
            minutes = minutesFor(now, rate);
        if (minutes)
            d.insert(QStringLiteral("Time to Empty"), *minutes);
    } else if (charging) {
        auto minutes = secondsToMinutes(integerField(b, "TIME_TO_FULL_NOW"));
        if (!minutes && now && full)
            minutes = minutesFor(*full - *now, rate);
        if (minutes)
            d.insert(QStringLiteral("Time to Full Charge"), *minutes);
    }
    return d;
}

std::optional<QVariantMap> smartBatteryProperties(const std::vector<PowerSupply>& supplies)
{
    const PowerSupply* battery = firstBattery(supplies);
    if (!battery)
        return std::nullopt;
    QVariantMap p;
    if (const auto cycles = integerField(*battery, "CYCLE_COUNT"))
        p.insert(QStringLiteral("CycleCount"), *cycles);
    // Stops at the first family with both values, so the two capacities share one unit and can be
    // compared.
    for (const char* family : {"ENERGY", "CHARGE"}) {
        const auto design = integerField(*battery, (QByteArray(family) + "_FULL_DESIGN").constData());
        const auto full = integerField(*battery, (QByteArray(family) + "_FULL").constData());
        if (design && full) {
            p.insert(QStringLiteral("DesignCapacity"), *design);
            p.insert(QStringLiteral("MaxCapacity"), *full);
            break;
        }
    }
    return p;
}

} // namespace PowerSupplyMapping

std::unique_ptr<PowerSupplySource> PowerSupplySource::sysfs(const QString& sysRoot)
{
    return std::make_unique<SysfsPowerSupplies>(sysRoot);
}
