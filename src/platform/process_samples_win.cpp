// Windows samples: the process through OpenProcess with GetProcessTimes, GetProcessMemoryInfo and
// GetProcessIoCounters; the machine through GlobalMemoryStatusEx, GetSystemPowerStatus,
// EnumDisplayDevices and the registry. The root folder that the Linux readers take has no
// meaning here and is ignored.
#include "process_samples.h"

#include <QStringList>

#include <windows.h>
// GetProcessMemoryInfo from kernel32 (K32GetProcessMemoryInfo), so no psapi library is needed.
#ifndef PSAPI_VERSION
#define PSAPI_VERSION 2
#endif
#include <psapi.h>

namespace platform {

namespace {

qint64 fileTimeValue(const FILETIME &time)
{
    return qint64((quint64(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

// Closes the handle when it goes out of scope.
class ProcessHandle
{
public:
    explicit ProcessHandle(qint64 pid, DWORD access)
        : m_handle(pid > 0 && pid <= qint64(MAXDWORD) ? OpenProcess(access, FALSE, DWORD(pid)) : nullptr)
    {
    }
    ~ProcessHandle()
    {
        if (m_handle)
            CloseHandle(m_handle);
    }
    ProcessHandle(const ProcessHandle &) = delete;
    ProcessHandle &operator=(const ProcessHandle &) = delete;

    HANDLE get() const { return m_handle; }
    explicit operator bool() const { return m_handle != nullptr; }

    // The creation time, which tells a process from a later one given the same id.
    QByteArray creationTime() const
    {
        FILETIME creation{}, exit{}, kernel{}, user{};
        if (!m_handle || !GetProcessTimes(m_handle, &creation, &exit, &kernel, &user))
            return {};
        return QByteArray::number(fileTimeValue(creation));
    }

private:
    HANDLE m_handle;
};

// A string value under HKEY_LOCAL_MACHINE, trimmed; empty when absent.
QString machineString(const std::wstring &key, const wchar_t *name)
{
    wchar_t buffer[512];
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) != ERROR_SUCCESS)
        return {};
    return QString::fromWCharArray(buffer).trimmed();
}

// The driver version of a display adapter, from the video key that EnumDisplayDevices names
// ("\Registry\Machine\System\CurrentControlSet\Control\Video\{...}\0000").
QString driverVersion(const wchar_t *deviceKey)
{
    const QString key = QString::fromWCharArray(deviceKey);
    const QString prefix = QStringLiteral("\\Registry\\Machine\\");
    if (!key.startsWith(prefix, Qt::CaseInsensitive))
        return {};
    return machineString(key.mid(prefix.size()).toStdWString(), L"DriverVersion");
}

} // namespace

ProcessProbe::ProcessProbe(QString root) : m_root(std::move(root)) {}

QString ProcessProbe::procFile(const char *) const
{
    return {};
}

bool ProcessProbe::open(qint64 pid)
{
    close();
    const ProcessHandle process(pid, PROCESS_QUERY_LIMITED_INFORMATION);
    const QByteArray started = process.creationTime();
    if (started.isEmpty())
        return false;
    m_pid = pid;
    m_startTime = started;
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
    const ProcessHandle process(m_pid, PROCESS_QUERY_LIMITED_INFORMATION);
    return process.creationTime() == m_startTime;
}

std::optional<ProcessMemory> ProcessProbe::memory() const
{
    if (!isOpen())
        return std::nullopt;
    const ProcessHandle process(m_pid, PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ);
    if (!process || process.creationTime() != m_startTime)
        return std::nullopt;
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof(counters);
    if (!GetProcessMemoryInfo(process.get(), reinterpret_cast<PROCESS_MEMORY_COUNTERS *>(&counters),
                              sizeof(counters)))
        return std::nullopt;
    ProcessMemory memory;
    memory.workingSetBytes = qint64(counters.WorkingSetSize);
    memory.peakWorkingSetBytes = qint64(counters.PeakWorkingSetSize);
    memory.privateBytes = qint64(counters.PrivateUsage);
    memory.pageFaultCount = qint64(counters.PageFaultCount);
    return memory;
}

std::optional<qint64> ProcessProbe::cpuTime100ns() const
{
    if (!isOpen())
        return std::nullopt;
    const ProcessHandle process(m_pid, PROCESS_QUERY_LIMITED_INFORMATION);
    FILETIME creation{}, exit{}, kernel{}, user{};
    if (!process || !GetProcessTimes(process.get(), &creation, &exit, &kernel, &user)
        || QByteArray::number(fileTimeValue(creation)) != m_startTime)
        return std::nullopt;
    return fileTimeValue(kernel) + fileTimeValue(user);
}

std::optional<ProcessIo> ProcessProbe::io() const
{
    if (!isOpen())
        return std::nullopt;
    const ProcessHandle process(m_pid, PROCESS_QUERY_LIMITED_INFORMATION);
    IO_COUNTERS counters{};
    if (!process || process.creationTime() != m_startTime || !GetProcessIoCounters(process.get(), &counters))
        return std::nullopt;
    return ProcessIo{qint64(counters.ReadTransferCount), qint64(counters.WriteTransferCount)};
}

std::optional<MemoryStatus> memoryStatus(const QString &)
{
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status))
        return std::nullopt;
    return MemoryStatus{qint64(status.ullTotalPhys), qint64(status.ullAvailPhys)};
}

PowerStatus powerStatus(const QString &)
{
    PowerStatus power;
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status))
        return power;
    power.acLineStatus = status.ACLineStatus <= 1 ? int(status.ACLineStatus) : 255;
    // Flag 128: no system battery.
    const bool battery = status.BatteryFlag != 128 && status.BatteryFlag != 255;
    power.batteryPercent = battery && status.BatteryLifePercent <= 100 ? int(status.BatteryLifePercent) : 255;
    return power;
}

QString processorName(const QString &)
{
    return machineString(L"HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0", L"ProcessorNameString");
}

QList<DisplayAdapter> displayAdapters(const QString &)
{
    // EnumDisplayDevices lists an adapter once per output; the outputs of one adapter share its
    // device id and are folded into one entry that is attached when any of them is.
    QList<DisplayAdapter> adapters;
    QStringList ids;
    for (DWORD index = 0;; ++index) {
        DISPLAY_DEVICEW device{};
        device.cb = sizeof(device);
        if (!EnumDisplayDevicesW(nullptr, index, &device, 0))
            break;
        if (device.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER)
            continue;
        const QString id = QString::fromWCharArray(device.DeviceID);
        const bool attached = (device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0;
        const qsizetype known = id.isEmpty() ? -1 : ids.indexOf(id);
        if (known >= 0) {
            adapters[known].attached = adapters[known].attached || attached;
            continue;
        }
        if (adapters.size() == 16)
            break;
        DisplayAdapter adapter;
        adapter.name = QString::fromWCharArray(device.DeviceString).trimmed();
        adapter.attached = attached;
        adapter.driverVersion = driverVersion(device.DeviceKey);
        adapters.append(adapter);
        ids.append(id);
    }
    return adapters;
}

} // namespace platform
