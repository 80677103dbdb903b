/*
 * Takes readings of processor ticks, memory, network traffic, volume space, uptime and machine
 * facts from procfs, sysfs and system calls. The frequent procfs readings open their files
 * relative to a root folder descriptor, fill a stack buffer and hand the bytes to the ProcText
 * parsers, which open no files themselves. Views passed along the way point into those buffers and
 * must not outlive the call. The root descriptor is opened on first use and kept until
 * destruction; the machine facts are read once and then kept.
 */
#include "Platform/System/SystemCounters.h"

#include <QFile>
#include <QSysInfo>

#include <array>
#include <cerrno>
#include <cstdio>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

namespace {

// Reads the start of a small kernel file with one open and one read: procfs and sysfs hand out
// a whole record per read. Returns the bytes read, empty on failure.
template <std::size_t N>
std::string_view readSmall(int dir, const char* path, std::array<char, N>& buffer)
{
    // When the root folder could not be opened, dir is -1 and openat fails for a relative path, so
    // callers see an empty result and need no check of their own.
    const int fd = ::openat(dir, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    ssize_t n;
    do {
        n = ::read(fd, buffer.data(), buffer.size());
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n <= 0)
        return {};
    return std::string_view(buffer.data(), static_cast<std::size_t>(n));
}

// Reads a kernel file that may take more than one read (one per page of lines), up to the
// buffer's size. Returns the bytes read, empty on failure or when the file does not fit.
template <std::size_t N>
std::string_view readWhole(int dir, const char* path, std::array<char, N>& buffer)
{
    const int fd = ::openat(dir, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::size_t used = 0;
    ssize_t n = 0;
    while (used < buffer.size()) {
        n = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    // A full buffer cannot be told from a cut-off file, so a file of exactly the buffer's size is
    // refused too. A partial listing would silently drop interfaces.
    if (n < 0 || used == buffer.size())
        return {}; // failed, or longer than the buffer
    return std::string_view(buffer.data(), used);
}

bool isSpace(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view skipSpaces(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size() && isSpace(s[i]))
        ++i;
    return s.substr(i);
}

// Takes one unsigned number at the front of `s` (after blanks) and moves `s` past it.
std::optional<std::uint64_t> takeNumber(std::string_view& s)
{
    // from_chars accepts neither leading blanks nor a plus sign, so blanks go first. A number too
    // large for 64 bits gives nullopt like a missing one. On success `s` starts right after the
    // digits, which lets callers take a row of numbers by calling again.
    s = skipSpaces(s);
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data())
        return std::nullopt;
    s.remove_prefix(static_cast<std::size_t>(end - s.data()));
    return value;
}

// The line starting at `from`, without its line break. `from` must not lie beyond the end, or
// substr throws; the loops here check that before each call.
std::string_view lineAt(std::string_view text, std::size_t from)
{
    const std::size_t end = text.find('\n', from);
    return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

// The value of "key:" at the start of a line, with blanks trimmed on both sides.
std::optional<std::string_view> fieldValue(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view line = lineAt(text, at);
        // A matching start is not enough: after blanks a colon must follow, so a key that is only
        // the beginning of a longer field name is passed over. The blanks allow for "model name\t:
        // ...".
        if (line.size() > key.size() && line.substr(0, key.size()) == key) {
            std::string_view rest = skipSpaces(line.substr(key.size()));
            if (!rest.empty() && rest.front() == ':') {
                rest = skipSpaces(rest.substr(1));
                while (!rest.empty() && (isSpace(rest.back()) || rest.back() == '\r'))
                    rest.remove_suffix(1);
                return rest;
            }
        }
        // Steps over the line and its break. After a last line without a break this lands one past
        // the end, and the loop condition stops there.
        at += line.size() + 1;
    }
    return std::nullopt;
}

// The kilobyte count of one /proc/meminfo field, in bytes.
std::optional<std::uint64_t> meminfoBytes(std::string_view text, std::string_view key)
{
    auto value = fieldValue(text, key);
    if (!value)
        return std::nullopt;
    std::string_view s = *value;
    // Only the leading number counts and the unit after it is ignored: "16384 kB" gives 16384 *
    // 1024 = 16777216 bytes.
    const auto kb = takeNumber(s);
    if (!kb)
        return std::nullopt;
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(*kb, std::uint64_t(1024), &bytes))
        return std::nullopt;
    return bytes;
}

// Multiplies without wrapping: a product that does not fit a signed 64-bit value becomes
// INT64_MAX, so a huge volume never shows a negative or small size.
std::int64_t saturatedProduct(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product = 0;
    if (__builtin_mul_overflow(a, b, &product) || product > std::uint64_t(INT64_MAX))
        return INT64_MAX;
    return static_cast<std::int64_t>(product);
}

// One value of an os-release assignment: quotes removed and the shell escapes undone.
QString releaseValue(std::string_view text, std::string_view key)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::string_view line = lineAt(text, at);
        at += line.size() + 1;
        // The '=' must come right after the key, so VERSION_ID is not taken for VERSION. Matching
        // at the line's start keeps NAME from finding PRETTY_NAME. The first matching line
        // decides, even when its value is empty.
        if (line.size() <= key.size() || line.substr(0, key.size()) != key || line[key.size()] != '=')
            continue;
        std::string_view v = line.substr(key.size() + 1);
        while (!v.empty() && (isSpace(v.back()) || v.back() == '\r'))
            v.remove_suffix(1);
        std::string out;
        // Quotes are removed only as a matching pair of at least two characters; a lone quote
        // stays part of the value.
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
            const char quote = v.front();
            v = v.substr(1, v.size() - 2);
            for (std::size_t i = 0; i < v.size(); ++i) {
                // Only double quotes have escapes: the backslash is dropped and the next character
                // kept, so \" becomes ". A backslash at the very end has nothing to escape and
                // stays.
                if (quote == '"' && v[i] == '\\' && i + 1 < v.size())
                    ++i;
                out += v[i];
            }
        } else {
            out.assign(v);
        }
        return QString::fromUtf8(out.data(), qsizetype(out.size())).trimmed();
    }
    return {};
}

QString readText(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.read(64 * 1024));
}

QByteArray readBytes(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // procfs files report a size of 0, so the read goes by a byte limit and not by the file's
    // size.
    return file.read(64 * 1024);
}

class ProcSystemCounters final : public SystemCounters {
public:
    ProcSystemCounters(std::string root, std::string volumePath)
        : root_(std::move(root)), volumePath_(std::move(volumePath))
    {
        // "/copy//" becomes "/copy", and a plain "/" becomes empty, so that path() can put exactly
        // one slash before the relative name. An empty root also marks the running machine for
        // readFacts.
        while (root_.size() > 1 && root_.back() == '/')
            root_.pop_back();
        if (root_ == "/")
            root_.clear();
    }
    ~ProcSystemCounters() override
    {
        if (rootFd_ >= 0)
            ::close(rootFd_);
    }

    std::optional<CpuTicks> cpuTicks() override
    {
        std::array<char, 1024> buffer; // the summary line comes first
        return ProcText::parseStat(readSmall(rootFd(), "proc/stat", buffer));
    }

    std::optional<MemoryCounters> memory() override
    {
        // MemTotal and MemAvailable stand among the first lines, so a single read reaches both.
        std::array<char, 8192> buffer;
        return ProcText::parseMeminfo(readSmall(rootFd(), "proc/meminfo", buffer));
    }

    bool forEachInterface(const InterfaceVisitor& each) override
    {
        // One file lists every interface with its counters, where sysfs takes a folder and two
        // files per interface (its statistics are read every second while a tile shows them).
        std::array<char, 16384> listing;
        // The sysfs walk below runs only when this listing gave no interface at all. parseNetDev
        // returns false only if it never called the visitor, so no interface is reported twice.
        if (const std::string_view text = readWhole(rootFd(), "proc/net/dev", listing);
            !text.empty() && ProcText::parseNetDev(text, each))
            return true;
        const int fd = ::openat(rootFd(), "sys/class/net", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        DIR* dir = ::fdopendir(fd);
        // On success the directory stream owns fd and closedir closes it; on failure fd is still
        // ours to close.
        if (!dir) {
            ::close(fd);
            return false;
        }
        // Borrowed from the stream, so it stays valid until closedir and must not be closed
        // separately.
        const int dirFd = ::dirfd(dir);
        std::array<char, 64> buffer;
        // A folder name has at most 255 bytes; with the 20 of "/statistics/rx_bytes" and the
        // ending NUL that makes 276, which fits.
        std::array<char, 320> path;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string_view name(entry->d_name);
            if (name.empty() || name.front() == '.')
                continue;
            // Files beside the interfaces (bonding_masters) have no statistics and are passed over.
            std::snprintf(path.data(), path.size(), "%s/statistics/rx_bytes", entry->d_name);
            // The count is parsed to a number before the same buffer is filled again for the sent
            // bytes.
            const auto received = ProcText::parseCounter(readSmall(dirFd, path.data(), buffer));
            std::snprintf(path.data(), path.size(), "%s/statistics/tx_bytes", entry->d_name);
            const auto sent = ProcText::parseCounter(readSmall(dirFd, path.data(), buffer));
            // An interface that vanishes between the two reads lacks a count and is left out,
            // instead of being reported with a zero.
            if (received && sent)
                each(name, *received, *sent);
        }
        ::closedir(dir);
        // A folder that could be listed counts as success even when it held no interfaces.
        return true;
    }

    std::optional<VolumeCapacity> bootVolume() override
    {
        struct statvfs fs {};
        if (::statvfs(volumePath_.c_str(), &fs) != 0)
            return std::nullopt;
        // Both counts are in units of f_frsize. f_bavail is the space open to ordinary users,
        // without the blocks reserved for root, so used space cannot be had as total minus this.
        return VolumeCapacity{saturatedProduct(fs.f_bavail, fs.f_frsize), saturatedProduct(fs.f_blocks, fs.f_frsize)};
    }

    double uptimeSeconds() override
    {
        // On Linux this clock starts at boot and does not advance during suspend. It belongs to
        // the running machine, whatever root folder was given.
        timespec ts {};
        if (::clock_gettime(CLOCK_MONOTONIC, &ts) != 0)
            return 0;
        return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
    }

    MachineFacts machineFacts() override
    {
        // The first caller reads the files while others wait; later calls return a copy of the
        // kept facts, so a changed host name is not picked up.
        std::call_once(factsOnce_, [this] { facts_ = readFacts(); });
        return facts_;
    }

private:
    std::string path(const char* relative) const { return root_ + "/" + relative; }
    // The root folder, opened on first use so that building the source reads nothing.
    int rootFd()
    {
        // A failed open leaves -1, so the next reading tries again.
        if (rootFd_ < 0)
            rootFd_ = ::open(root_.empty() ? "/" : root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        return rootFd_;
    }

    MachineFacts readFacts() const
    {
        MachineFacts facts;
        // The file in etc takes precedence, and the one in usr/lib stands in when it is missing or
        // empty.
        std::string release = readBytes(path("etc/os-release")).toStdString();
        if (release.empty())
            release = readBytes(path("usr/lib/os-release")).toStdString();
        facts.osName = ProcText::osNameFromRelease(release);
        // The last resort for the name is the kernel release, and linuxName returns at least
        // "Linux", so osName is never empty.
        if (facts.osName.isEmpty())
            facts.osName = ProcText::linuxName(readBytes(path("proc/sys/kernel/osrelease")).trimmed().toStdString());

        facts.hostName = readText(path("proc/sys/kernel/hostname")).trimmed();
        // Only the machine's own root may ask the running system; a copied tree without a host
        // name keeps an empty one instead of borrowing this machine's.
        if (facts.hostName.isEmpty() && root_.empty())
            facts.hostName = QSysInfo::machineHostName();

        facts.chip = ProcText::chipFromCpuinfo(readBytes(path("proc/cpuinfo")).toStdString());
        // On many ARM machines cpuinfo has no "model name" line, and the board's model is used
        // instead.
        if (facts.chip.isEmpty()) {
            // The device tree's model ends in a NUL byte.
            QByteArray model = readBytes(path("proc/device-tree/model"));
            const auto nul = model.indexOf('\0');
            if (nul >= 0)
                model.truncate(nul);
            facts.chip = QString::fromUtf8(model).trimmed();
        }
        return facts;
    }

    std::string root_; // empty for the machine's own root
    std::string volumePath_;
    int rootFd_ = -1;
    std::once_flag factsOnce_;
    MachineFacts facts_;
};

} // namespace

std::shared_ptr<SystemCounters> SystemCounters::system()
{
    return std::make_shared<ProcSystemCounters>("/", "/");
}

std::shared_ptr<SystemCounters> SystemCounters::underRoot(const std::string& root, const std::string& volumePath)
{
    return std::make_shared<ProcSystemCounters>(root, volumePath);
}

namespace ProcText {

std::optional<CpuTicks> parseStat(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        std::string_view line = lineAt(text, at);
        at += line.size() + 1;
        // The blank after "cpu" singles out the summary line; "cpu0" and the other per-core lines
        // do not match.
        if (line.size() < 4 || line.substr(0, 4) != "cpu ")
            continue;
        line.remove_prefix(4);
        // user nice system idle iowait irq softirq steal guest guest_nice; older kernels stop
        // after idle. Guest time is already part of user time and is not added again.
        std::array<std::uint64_t, 8> v {};
        std::size_t count = 0;
        while (count < v.size()) {
            const auto n = takeNumber(line);
            if (!n)
                break;
            v[count++] = *n;
        }
        // Fields missing after the fourth stay 0, but without idle the load cannot be worked out,
        // so a shorter line is refused.
        if (count < 4)
            return std::nullopt;
        CpuTicks ticks;
        ticks.user = v[0];
        ticks.nice = v[1];
        // Interrupt and steal time count as system, and waiting for disk counts as idle. "cpu  100
        // 5 40 800 20 1 2 3" gives system 40 + 1 + 2 + 3 = 46 and idle 800 + 20 = 820.
        ticks.system = v[2] + v[5] + v[6] + v[7];
        ticks.idle = v[3] + v[4];
        return ticks;
    }
    return std::nullopt;
}

std::optional<MemoryCounters> parseMeminfo(std::string_view text)
{
    const auto total = meminfoBytes(text, "MemTotal");
    const auto available = meminfoBytes(text, "MemAvailable");
    // A zero total is refused, so callers can divide by it.
    if (!total || !available || *total == 0)
        return std::nullopt;
    return MemoryCounters{*total, *available};
}

std::optional<std::uint64_t> parseCounter(std::string_view text)
{
    while (!text.empty() && (text.back() == '\n' || isSpace(text.back())))
        text.remove_suffix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text apart from trailing blanks and line breaks: "123\n"
    // gives 123, while "12a" and a number with a leading blank give nullopt.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

QString osNameFromRelease(std::string_view text)
{
    const QString name = releaseValue(text, "NAME");
    const QString version = releaseValue(text, "VERSION_ID");
    if (!name.isEmpty() && !version.isEmpty())
        return name + QLatin1Char(' ') + version;
    // Reached when either part is missing, as on rolling distributions without a VERSION_ID. The
    // result may be empty, which tells readFacts to fall back to the kernel.
    return releaseValue(text, "PRETTY_NAME");
}

QString chipFromCpuinfo(std::string_view text)
{
    // Each processor has its own block, and the first block's model stands for the whole machine.
    const auto value = fieldValue(text, "model name");
    if (!value)
        return {};
    return QString::fromUtf8(value->data(), qsizetype(value->size())).trimmed();
}

QString linuxName(std::string_view kernelRelease)
{
    std::string_view s = kernelRelease;
    const auto major = takeNumber(s);
    // "6.8.0-41-generic" gives 6, then a dot, then 8, so "Linux 6.8"; the rest is ignored. Without
    // both numbers the plain name is returned.
    if (major && !s.empty() && s.front() == '.') {
        s.remove_prefix(1);
        if (const auto minor = takeNumber(s))
            return QStringLiteral("Linux %1.%2").arg(*major).arg(*minor);
    }
    return QStringLiteral("Linux");
}

bool parseNetDev(std::string_view text, const SystemCounters::InterfaceVisitor& each)
{
    bool any = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::string_view line = lineAt(text, at);
        at += line.size() + 1;
        // "  eth0: 79837958 100 0 0 0 0 0 0 114625 90 0 0 0 0 0 0"; the two header lines have
        // no colon before their numbers.
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos)
            continue;
        std::string_view name = skipSpaces(line.substr(0, colon));
        while (!name.empty() && isSpace(name.back()))
            name.remove_suffix(1);
        if (name.empty())
            continue;
        std::string_view rest = line.substr(colon + 1);
        std::array<std::uint64_t, 9> fields{};
        bool whole = true;
        // Nine numbers are needed to reach the sent bytes. A line that breaks off earlier is
        // skipped whole, so the visitor never sees half an interface.
        for (auto& field : fields) {
            const auto number = takeNumber(rest);
            if (!number) {
                whole = false;
                break;
            }
            field = *number;
        }
        if (!whole)
            continue;
        any = true;
        // Column 0 is bytes received and column 8 bytes sent: 79837958 and 114625 for the line
        // above. The name points into the text, so a visitor that keeps it must copy it.
        each(name, fields[0], fields[8]);
    }
    return any;
}

} // namespace ProcText
