// Linux samples: /proc/<pid>/{status,stat,io}, /proc/meminfo, /proc/cpuinfo,
// /sys/class/power_supply and /sys/class/drm, all read below a configurable root.
#include "process_samples.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <unistd.h>

namespace platform {

namespace {

// An empty root counts as "/": root "/tmp/fx" with "proc/meminfo" gives "/tmp/fx/proc/meminfo",
// and the added slash is skipped when the root already ends in one.
QString joinRoot(const QString &root, const QString &relative)
{
    QString base = root.isEmpty() ? QStringLiteral("/") : root;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    return base + relative;
}

// Small kernel files: one read of at most 64 KiB is enough and avoids QFile's size probe.
std::optional<QByteArray> readSmall(const QString &path, qint64 limit = 65536)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return std::nullopt;
    // Bytes past the limit are dropped without error, which is why the cpuinfo reader passes its
    // own larger limit.
    QByteArray content = file.read(limit);
    // A read error gives no value, while an empty file gives an empty array; callers treat the two
    // differently.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return content;
}

// "Key:   123 kB" lines of /proc/<pid>/status and /proc/meminfo, in bytes.
std::optional<qint64> kilobyteField(const QByteArray &content, const QByteArray &key)
{
    for (const QByteArray &line : content.split('\n')) {
        // The key must be followed directly by ':', so a key that is the prefix of a longer key
        // never matches that longer line.
        if (!line.startsWith(key) || line.size() <= key.size() || line.at(key.size()) != ':')
            continue;
        const QList<QByteArray> parts = line.mid(key.size() + 1).simplified().split(' ');
        bool ok = false;
        const qint64 value = parts.value(0).toLongLong(&ok);
        // The first line with the key decides: a value that does not parse gives no value rather
        // than searching further.
        if (!ok)
            return std::nullopt;
        const bool kilobytes = parts.size() > 1 && parts.at(1) == "kB";
        // "VmRSS:   2048 kB" gives 2048 * 1024 = 2097152; a line without the unit is taken as a
        // plain count.
        return kilobytes ? value * 1024 : value;
    }
    return std::nullopt;
}

// "key value" lines of /proc/<pid>/io.
std::optional<qint64> plainField(const QByteArray &content, const QByteArray &key)
{
    for (const QByteArray &line : content.split('\n')) {
        if (!line.startsWith(key) || line.size() <= key.size() || line.at(key.size()) != ':')
            continue;
        bool ok = false;
        const qint64 value = line.mid(key.size() + 1).trimmed().toLongLong(&ok);
        if (ok)
            return value;
        return std::nullopt;
    }
    return std::nullopt;
}

// The fields of /proc/<pid>/stat after the command name, which may itself hold spaces and ")".
// Index 0 is the state (field 3 of proc(5)).
QList<QByteArray> statFields(const QByteArray &content)
{
    const int close = content.lastIndexOf(')');
    if (close < 0)
        return {};
    // Index i is field i + 3 of proc(5), so the code below uses 7 and 9 for minor and major
    // faults, 11 and 12 for user and kernel ticks, and 19 for the start time.
    return content.mid(close + 1).simplified().split(' ');
}

QString trimmedText(const QString &path)
{
    // A missing or unreadable attribute gives an empty string, which callers treat as absent.
    const auto content = readSmall(path, 4096);
    return content ? QString::fromUtf8(*content).trimmed() : QString();
}

QString pciName(const QString &root, const QString &vendor, const QString &device)
{
    // Only the first file that lists the vendor is used: once the vendor is found there, the other
    // file is never read.
    for (const QString relative : {QStringLiteral("usr/share/misc/pci.ids"),
                                   QStringLiteral("usr/share/hwdata/pci.ids")}) {
        QFile file(joinRoot(root, relative));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QString vendorName;
        bool inVendor = false;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine();
            if (line.startsWith('#') || line.trimmed().isEmpty())
                continue;
            // Unindented lines are vendor entries ("abcd  Vendor"); the first unindented line
            // after the matching vendor ends its block.
            if (line.at(0) != '\t') {
                if (inVendor)
                    break;
                if (line.left(4).toLower() == vendor.toLatin1()) {
                    inVendor = true;
                    vendorName = QString::fromUtf8(line.mid(4)).trimmed();
                }
                continue;
            }
            // Device lines have exactly one leading tab, and two-tab subsystem lines are skipped;
            // mid(5) drops the tab and the four hex digits.
            if (inVendor && line.size() > 5 && line.at(1) != '\t'
                && line.mid(1, 4).toLower() == device.toLatin1())
                return vendorName + QLatin1Char(' ') + QString::fromUtf8(line.mid(5)).trimmed();
        }
        // The vendor was listed but the device was not: the vendor's name alone stands in.
        if (inVendor)
            return vendorName;
    }
    return {};
}

} // namespace

ProcessProbe::ProcessProbe(QString root) : m_root(std::move(root)) {}

QString ProcessProbe::procFile(const char *name) const
{
    return joinRoot(m_root, QStringLiteral("proc/%1/%2").arg(m_pid).arg(QLatin1String(name)));
}

bool ProcessProbe::open(qint64 pid)
{
    // Closing first means a failed open always leaves the probe closed, never still tied to the
    // previous pid.
    close();
    if (pid <= 0)
        return false;
    // Set before reading because procFile builds the path from m_pid.
    m_pid = pid;
    const auto stat = readSmall(procFile("stat"));
    const QList<QByteArray> fields = stat ? statFields(*stat) : QList<QByteArray>();
    if (fields.size() < 20) {
        close();
        return false;
    }
    // The start time stays the same for one process however often stat is read, but differs for a
    // later process given the same pid.
    m_startTime = fields.at(19);
    return true;
}

void ProcessProbe::close()
{
    m_pid = 0;
    m_startTime.clear();
}

bool ProcessProbe::sameProcess() const
{
    if (!isOpen())
        return false;
    const auto stat = readSmall(procFile("stat"));
    const QList<QByteArray> fields = stat ? statFields(*stat) : QList<QByteArray>();
    // io() calls this after reading its file, so content read from a process that replaced the
    // opened one under the same pid is rejected.
    return fields.size() >= 20 && fields.at(19) == m_startTime;
}

std::optional<ProcessMemory> ProcessProbe::memory() const
{
    if (!isOpen())
        return std::nullopt;
    const auto status = readSmall(procFile("status"));
    const auto stat = readSmall(procFile("stat"));
    if (!status || !stat)
        return std::nullopt;
    const QList<QByteArray> fields = statFields(*stat);
    if (fields.size() < 20 || fields.at(19) != m_startTime)
        return std::nullopt;
    const auto rss = kilobyteField(*status, "VmRSS");
    const auto peak = kilobyteField(*status, "VmHWM");
    if (!rss || !peak)
        return std::nullopt;
    ProcessMemory memory;
    memory.workingSetBytes = *rss;
    memory.peakWorkingSetBytes = *peak;
    // A missing RssAnon or VmSwap line counts as zero instead of making the whole sample fail.
    memory.privateBytes = kilobyteField(*status, "RssAnon").value_or(0)
        + kilobyteField(*status, "VmSwap").value_or(0);
    memory.pageFaultCount = fields.at(7).toLongLong() + fields.at(9).toLongLong();
    return memory;
}

std::optional<qint64> ProcessProbe::cpuTime100ns() const
{
    if (!isOpen())
        return std::nullopt;
    const auto stat = readSmall(procFile("stat"));
    if (!stat)
        return std::nullopt;
    const QList<QByteArray> fields = statFields(*stat);
    if (fields.size() < 20 || fields.at(19) != m_startTime)
        return std::nullopt;
    bool userOk = false;
    bool kernelOk = false;
    const qint64 ticks = fields.at(11).toLongLong(&userOk) + fields.at(12).toLongLong(&kernelOk);
    const long perSecond = sysconf(_SC_CLK_TCK);
    if (!userOk || !kernelOk || perSecond <= 0)
        return std::nullopt;
    // The integer step is 10^7 / ticks per second: at 100 ticks per second, 250 ticks give 250 *
    // 100000 = 25000000 units, that is 2.5 s.
    return ticks * (10000000 / perSecond);
}

std::optional<ProcessIo> ProcessProbe::io() const
{
    if (!isOpen())
        return std::nullopt;
    const auto content = readSmall(procFile("io"));
    if (!content || !sameProcess())
        return std::nullopt;
    const auto read = plainField(*content, "rchar");
    const auto written = plainField(*content, "wchar");
    if (!read || !written)
        return std::nullopt;
    return ProcessIo{*read, *written};
}

std::optional<MemoryStatus> memoryStatus(const QString &root)
{
    const auto content = readSmall(joinRoot(root, QStringLiteral("proc/meminfo")));
    if (!content)
        return std::nullopt;
    const auto total = kilobyteField(*content, "MemTotal");
    if (!total)
        return std::nullopt;
    MemoryStatus status;
    status.totalBytes = *total;
    // Kernels before 3.14 lack MemAvailable; free memory is the closest they report.
    status.availableBytes = kilobyteField(*content, "MemAvailable")
                                .value_or(kilobyteField(*content, "MemFree").value_or(0));
    return status;
}

PowerStatus powerStatus(const QString &root)
{
    const QString base = joinRoot(root, QStringLiteral("sys/class/power_supply"));
    // Name order makes the battery chosen below the first one by name.
    const QStringList supplies = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot
                                                          | QDir::System, QDir::Name);
    bool mainsSeen = false;
    bool mainsOnline = false;
    QString batteryState;
    int batteryPercent = 255;
    for (const QString &name : supplies) {
        const QString folder = base + QLatin1Char('/') + name + QLatin1Char('/');
        const QString type = trimmedText(folder + QStringLiteral("type"));
        // Any online Mains or USB supply marks the machine as on mains; supplies whose "online"
        // cannot be read are skipped.
        if (type == QLatin1String("Mains") || type == QLatin1String("USB")) {
            const QString online = trimmedText(folder + QStringLiteral("online"));
            if (online.isEmpty())
                continue;
            mainsSeen = true;
            mainsOnline = mainsOnline || online == QLatin1String("1");
        } else if (type == QLatin1String("Battery") && batteryPercent == 255) {
            // A missing "present" file reads as empty, not "0", so such a battery counts as
            // present.
            if (trimmedText(folder + QStringLiteral("present")) == QLatin1String("0"))
                continue;
            bool ok = false;
            const int capacity = trimmedText(folder + QStringLiteral("capacity")).toInt(&ok);
            if (ok && capacity >= 0 && capacity <= 100)
                batteryPercent = capacity;
            batteryState = trimmedText(folder + QStringLiteral("status"));
        }
    }
    PowerStatus status;
    status.batteryPercent = batteryPercent;
    // A readable mains supply outranks the battery's state; a state such as "Not charging" leaves
    // the line status unknown (255).
    if (mainsSeen)
        status.acLineStatus = mainsOnline ? 1 : 0;
    else if (batteryState == QLatin1String("Discharging"))
        status.acLineStatus = 0;
    else if (batteryState == QLatin1String("Charging") || batteryState == QLatin1String("Full"))
        status.acLineStatus = 1;
    return status;
}

QString processorName(const QString &root)
{
    // cpuinfo repeats a block for each processor, so it can outgrow the default 64 KiB limit.
    const auto content = readSmall(joinRoot(root, QStringLiteral("proc/cpuinfo")), 1 << 20);
    if (!content)
        return {};
    // x86 says "model name"; some other architectures only give "Hardware" or "Processor".
    for (const char *key : {"model name", "Hardware", "Processor", "cpu model"}) {
        // Keys are tried in order across the whole file, so the first non-empty value of the
        // earliest key wins, for example the first processor's "model name".
        for (const QByteArray &line : content->split('\n')) {
            const int colon = line.indexOf(':');
            // Trimming the key copes with the tab padding before the colon, as in "model name\t:
            // ...".
            if (colon < 0 || line.left(colon).trimmed() != key)
                continue;
            const QString value = QString::fromUtf8(line.mid(colon + 1)).trimmed();
            if (!value.isEmpty())
                return value;
        }
    }
    return {};
}

QList<DisplayAdapter> displayAdapters(const QString &root)
{
    // The anchored pattern keeps only "cardN" entries: connector entries such as "card0-HDMI-A-1"
    // and other device nodes are left out.
    static const QRegularExpression cardName(QStringLiteral("^card([0-9]+)$"));
    const QString base = joinRoot(root, QStringLiteral("sys/class/drm"));
    const QStringList entries =
        QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    QList<int> cards;
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = cardName.match(entry);
        if (match.hasMatch())
            cards.append(match.captured(1).toInt());
    }
    // A numeric sort puts card10 after card2, which name order would not.
    std::sort(cards.begin(), cards.end());

    QList<DisplayAdapter> adapters;
    for (int number : cards) {
        if (adapters.size() == 16)
            break;
        const QString card = QStringLiteral("card%1").arg(number);
        const QString device = base + QLatin1Char('/') + card + QStringLiteral("/device/");
        QString driver;
        QString pciId;
        const auto uevent = readSmall(device + QStringLiteral("uevent"));
        if (uevent) {
            for (const QByteArray &line : uevent->split('\n')) {
                // Both prefixes "DRIVER=" and "PCI_ID=" are seven characters long; the id is
                // lower-cased to match the lower-cased vendor and device comparison in pciName.
                if (line.startsWith("DRIVER="))
                    driver = QString::fromUtf8(line.mid(7)).trimmed();
                else if (line.startsWith("PCI_ID="))
                    pciId = QString::fromUtf8(line.mid(7)).trimmed().toLower();
            }
        }
        DisplayAdapter adapter;
        const QStringList ids = pciId.split(QLatin1Char(':'));
        if (ids.size() == 2)
            adapter.name = pciName(root, ids.at(0), ids.at(1));
        // The name falls back from the pci.ids name to "PCI vvvv:dddd" to the bare "cardN"; the
        // driver, when known, is appended in parentheses.
        if (adapter.name.isEmpty())
            adapter.name = pciId.isEmpty() ? card : QStringLiteral("PCI %1").arg(pciId);
        if (!driver.isEmpty())
            adapter.name += QStringLiteral(" (%1)").arg(driver);
        for (const QString &entry : entries) {
            // The hyphen keeps card1 from claiming card10's connectors.
            if (!entry.startsWith(card + QLatin1Char('-')))
                continue;
            const QString connector = base + QLatin1Char('/') + entry + QLatin1Char('/');
            // A missing "enabled" file reads as empty, which counts as not disabled.
            if (trimmedText(connector + QStringLiteral("status")) == QLatin1String("connected")
                && trimmedText(connector + QStringLiteral("enabled")) != QLatin1String("disabled"))
                adapter.attached = true;
        }
        if (!driver.isEmpty())
            adapter.driverVersion =
                trimmedText(joinRoot(root, QStringLiteral("sys/module/%1/version").arg(driver)));
        adapters.append(adapter);
    }
    return adapters;
}

} // namespace platform
