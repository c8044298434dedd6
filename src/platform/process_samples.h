// Process and machine samples for the session recorder: a watched process's memory, CPU time,
// page faults and I/O totals; the machine's memory, power status, processor name and display
// adapters. On Linux they come from /proc and /sys below a file-system root that tests can point
// at a fixture tree ("/" for the running system).
#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace platform {

struct ProcessMemory
{
    qint64 workingSetBytes = 0;     // resident set
    qint64 peakWorkingSetBytes = 0; // peak resident set
    qint64 privateBytes = 0;        // anonymous resident plus swapped-out memory
    qint64 pageFaultCount = 0;      // minor plus major faults
};

struct ProcessIo
{
    qint64 readBytes = 0;  // every byte the process read (files, pipes, sockets)
    qint64 writeBytes = 0; // every byte it wrote
};

// A handle on one running process. It remembers the process's start time when opened, so a
// process id reused by another process later reads as unavailable instead of as the old one.
class ProcessProbe
{
public:
    explicit ProcessProbe(QString root = QStringLiteral("/"));

    /// Opens the probe for a process id; false when the process cannot be inspected.
    bool open(qint64 pid);
    bool isOpen() const { return m_pid > 0; }
    void close();

    std::optional<ProcessMemory> memory() const;
    /// User plus kernel CPU time in 100-nanosecond units.
    std::optional<qint64> cpuTime100ns() const;
    std::optional<ProcessIo> io() const;

private:
    bool sameProcess() const;
    QString procFile(const char *name) const;

    QString m_root;
    qint64 m_pid = 0;
    QByteArray m_startTime;
};

struct MemoryStatus
{
    qint64 totalBytes = 0;
    qint64 availableBytes = 0;
};

/// Total and available physical memory; empty when unknown.
std::optional<MemoryStatus> memoryStatus(const QString &root = QStringLiteral("/"));

struct PowerStatus
{
    int acLineStatus = 255;   // 0 on battery, 1 on mains, 255 unknown
    int batteryPercent = 255; // 0..100, 255 unknown or no battery
};

PowerStatus powerStatus(const QString &root = QStringLiteral("/"));

/// The processor's marketing name, trimmed; empty when unknown.
QString processorName(const QString &root = QStringLiteral("/"));

struct DisplayAdapter
{
    QString name;
    bool attached = false;  // drives at least one connected, enabled output
    QString driverVersion;  // empty when the driver reports none
};

/// The machine's display adapters (not necessarily the one a renderer picked), in device order,
/// at most sixteen.
QList<DisplayAdapter> displayAdapters(const QString &root = QStringLiteral("/"));

} // namespace platform
