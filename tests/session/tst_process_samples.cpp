// The Linux readers of process and machine samples, against fixture trees shaped like /proc and
// /sys, and against a real child process.
#include "esperar.h"
#include "platform/process_samples.h"
#include "session_fixtures.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace fixtures;

namespace {

// A /proc/<pid>/stat line whose command name holds a space and a ")" (fields after it: state,
// ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt, cmajflt, utime, stime,
// cutime, cstime, priority, nice, threads, itrealvalue, starttime, ...).
QByteArray statLine(qint64 minflt, qint64 majflt, qint64 utime, qint64 stime, qint64 start)
{
    // The command name holds a space and a ")", so the fields only line up if the reader splits
    // after the last ")". The expected values in processCountersFromProc (1234 faults, 300 ticks)
    // only come out when that split is right.
    return QStringLiteral("4242 (ps2 Entry) Runner) S 1 4242 4242 0 -1 4194560 %1 0 %2 0 %3 %4 0 0 "
                          "20 0 8 0 %5 123456 789 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 "
                          "17 1 0 0 0 0 0\n")
        .arg(minflt)
        .arg(majflt)
        .arg(utime)
        .arg(stime)
        .arg(start)
        .toLatin1();
}

// Writes stat, status and io for process 4242 under root. Only the start value varies between
// calls, so two calls with different starts model one process id held by two processes in turn.
void writeProcess(const QString &root, qint64 start)
{
    // Faults are 1200 minor plus 34 major; CPU is 250 user plus 50 system ticks.
    writeFile(root + "/proc/4242/stat", statLine(1200, 34, 250, 50, start));
    // Sizes are in kB. The probe reads VmRSS as the working set, VmHWM as the peak, and RssAnon
    // plus VmSwap as private bytes; VmPeak and RssFile go unused.
    writeFile(root + "/proc/4242/status",
              "Name:\tps2EntryRunner\nVmPeak:\t  900000 kB\nVmHWM:\t   524288 kB\n"
              "VmRSS:\t   262144 kB\nRssAnon:\t  200000 kB\nRssFile:\t   62144 kB\n"
              "VmSwap:\t    1000 kB\nThreads:\t8\n");
    // The probe reports rchar and wchar as read and write bytes, not read_bytes (4096) or
    // write_bytes.
    writeFile(root + "/proc/4242/io",
              "rchar: 123456789\nwchar: 987654\nsyscr: 10\nsyscw: 20\nread_bytes: 4096\n"
              "write_bytes: 0\ncancelled_write_bytes: 0\n");
}

} // namespace

class ProcessSamplesTest : public QObject
{
    Q_OBJECT

private slots:
    void processCountersFromProc();
    void reusedProcessIdReadsUnavailable();
    void liveChildProcess();
    void memoryStatus_data();
    void memoryStatus();
    void powerStatus_data();
    void powerStatus();
    void processorName();
    void displayAdapters();
};

void ProcessSamplesTest::processCountersFromProc()
{
    QTemporaryDir root;
    writeProcess(root.path(), 777);
    // Given a root, the probe reads <root>/proc instead of the host's tree.
    platform::ProcessProbe probe(root.path());
    QVERIFY(probe.open(4242));
    const auto memory = probe.memory();
    QVERIFY(memory);
    QCOMPARE(memory->workingSetBytes, 262144LL * 1024);
    QCOMPARE(memory->peakWorkingSetBytes, 524288LL * 1024);
    // Private bytes are anonymous resident plus swapped: 200000 + 1000 = 201000 kB, with RssFile
    // left out.
    QCOMPARE(memory->privateBytes, (200000LL + 1000) * 1024);
    QCOMPARE(memory->pageFaultCount, 1234LL);
    const auto cpu = probe.cpuTime100ns();
    QVERIFY(cpu);
    // The 300 ticks are turned into 100 ns units at 10,000,000 / CLK_TCK per tick. At 100 ticks
    // per second that is 300 × 100000 = 30,000,000, i.e. 3 s.
    QCOMPARE(*cpu, 300LL * (10000000 / sysconf(_SC_CLK_TCK)));
    const auto io = probe.io();
    QVERIFY(io);
    QCOMPARE(io->readBytes, 123456789LL);
    QCOMPARE(io->writeBytes, 987654LL);

    // Process 4243 has no folder, so open fails and the readers return empty afterwards.
    platform::ProcessProbe missing(root.path());
    QVERIFY(!missing.open(4243));
    QVERIFY(!missing.memory());
}

// open records the start value (777). Once the files carry 999, every reader returns empty instead
// of reporting the other process's counters.
void ProcessSamplesTest::reusedProcessIdReadsUnavailable()
{
    QTemporaryDir root;
    writeProcess(root.path(), 777);
    platform::ProcessProbe probe(root.path());
    QVERIFY(probe.open(4242));
    writeProcess(root.path(), 999); // another process with the same id
    QVERIFY(!probe.memory());
    QVERIFY(!probe.cpuTime100ns());
    QVERIFY(!probe.io());
}

void ProcessSamplesTest::liveChildProcess()
{
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Busy for a while, then idle: its CPU time must grow and its I/O counters show the script.
    environment.insert("FAKE_RUNNER_COMMANDS", "flood 20 0\nsleep 3000");
    child.setProcessEnvironment(environment);
    // The child's output is discarded, yet the bytes it writes still count in its wchar counter.
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(fakeRunner(), {"game.elf"});
    QVERIFY(child.waitForStarted());
    // Without a root the probe reads the live tree, so the child's real process id is used.
    platform::ProcessProbe probe;
    QVERIFY(probe.open(child.processId()));
    // io() is read afresh on each call. The loop needs at least 20,000,000 written bytes before it
    // goes on.
    ESPERAR(probe.io() && probe.io()->writeBytes >= 20000000, 20000);
    const auto memory = probe.memory();
    QVERIFY(memory);
    QVERIFY(memory->workingSetBytes > 0);
    QVERIFY(memory->peakWorkingSetBytes >= memory->workingSetBytes);
    QVERIFY(memory->pageFaultCount > 0);
    QVERIFY(probe.cpuTime100ns());
    child.kill();
    child.waitForFinished();
    // Once the child is killed and reaped, its process folder is gone and memory() returns empty.
    QVERIFY(!probe.memory());
}

// Sizes are expected in bytes. -1 in both columns marks a row where no status may be returned.
void ProcessSamplesTest::memoryStatus_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<qint64>("available");
    QTest::newRow("available") << QByteArray("MemTotal:       16303012 kB\nMemFree:  1000 kB\n"
                                             "MemAvailable:   8151506 kB\n")
                               << 16303012LL * 1024 << 8151506LL * 1024;
    // Without MemAvailable, the free amount falls back to MemFree (512 kB).
    QTest::newRow("old kernel") << QByteArray("MemTotal: 2048 kB\nMemFree: 512 kB\n")
                                << 2048LL * 1024 << 512LL * 1024;
    // MemFree alone is not enough: without MemTotal there is no status at all.
    QTest::newRow("no total") << QByteArray("MemFree: 512 kB\n") << -1LL << -1LL;
    // An empty byte array means the test writes no meminfo file at all.
    QTest::newRow("no file") << QByteArray() << -1LL << -1LL;
}

void ProcessSamplesTest::memoryStatus()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(qint64, total);
    QFETCH(qint64, available);
    QTemporaryDir root;
    if (!meminfo.isEmpty())
        writeFile(root.path() + "/proc/meminfo", meminfo);
    const auto status = platform::memoryStatus(root.path());
    QCOMPARE(bool(status), total >= 0);
    if (status) {
        QCOMPARE(status->totalBytes, total);
        QCOMPARE(status->availableBytes, available);
    }
}

// 255 is expected wherever a row gives no AC reading or no battery. A battery row needs all four
// parts; other rows leave the capacity empty.
void ProcessSamplesTest::powerStatus_data()
{
    QTest::addColumn<QStringList>("supplies"); // name:type:online-or-status:capacity
    QTest::addColumn<int>("ac");
    QTest::addColumn<int>("battery");
    QTest::newRow("desktop without supplies") << QStringList() << 255 << 255;
    QTest::newRow("laptop on mains") << QStringList{"AC:Mains:1:", "BAT0:Battery:Charging:57"}
                                     << 1 << 57;
    QTest::newRow("laptop on battery") << QStringList{"AC:Mains:0:", "BAT0:Battery:Discharging:23"}
                                       << 0 << 23;
    // With no mains supply, a discharging battery alone yields AC 0.
    QTest::newRow("battery only, discharging") << QStringList{"BAT1:Battery:Discharging:80"} << 0
                                               << 80;
    // An Unknown battery status leaves AC at 255, though the capacity is still read.
    QTest::newRow("battery only, status unknown") << QStringList{"BAT1:Battery:Unknown:80"} << 255
                                                  << 80;
    // An online USB supply counts as AC 1 even with the mains supply offline; with no battery the
    // percent stays 255.
    QTest::newRow("usb-c charger online") << QStringList{"ucsi:USB:1:", "AC:Mains:0:"} << 1 << 255;
}

void ProcessSamplesTest::powerStatus()
{
    QFETCH(QStringList, supplies);
    QFETCH(int, ac);
    QFETCH(int, battery);
    QTemporaryDir root;
    // The power_supply folder exists even for the row without supplies, so that row tests an empty
    // folder rather than a missing one.
    QDir().mkpath(root.path() + "/sys/class/power_supply");
    for (const QString &supply : supplies) {
        const QStringList parts = supply.split(':');
        const QString folder = root.path() + "/sys/class/power_supply/" + parts.at(0) + "/";
        writeFile(folder + "type", parts.at(1).toLatin1() + "\n");
        // Batteries get status, capacity and a present flag; every other type gets only an online
        // file holding the third part.
        if (parts.at(1) == "Battery") {
            writeFile(folder + "status", parts.at(2).toLatin1() + "\n");
            writeFile(folder + "capacity", parts.at(3).toLatin1() + "\n");
            writeFile(folder + "present", "1\n");
        } else {
            writeFile(folder + "online", parts.at(2).toLatin1() + "\n");
        }
    }
    const platform::PowerStatus status = platform::powerStatus(root.path());
    QCOMPARE(status.acLineStatus, ac);
    QCOMPARE(status.batteryPercent, battery);
}

void ProcessSamplesTest::processorName()
{
    QTemporaryDir root;
    // With no cpuinfo file the name is empty.
    QCOMPARE(platform::processorName(root.path()), QString());
    writeFile(root.path() + "/proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t:   Intel(R) Core(TM) "
              "i5-8400 CPU @ 2.80GHz  \nflags\t\t: fpu sse4_2 popcnt\n\nprocessor\t: 1\n"
              "model name\t: Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz\n");
    // The first "model name" line has three leading and two trailing spaces; the result comes back
    // trimmed.
    QCOMPARE(platform::processorName(root.path()),
             QStringLiteral("Intel(R) Core(TM) i5-8400 CPU @ 2.80GHz"));
}

// Adapters are the cardN folders with a device/uevent. Connector folders (cardN-…), render nodes
// and the drm version file are skipped. Names come from pci.ids via PCI_ID, which is matched
// despite its upper-case hex.
void ProcessSamplesTest::displayAdapters()
{
    QTemporaryDir root;
    QVERIFY(platform::displayAdapters(root.path()).isEmpty());
    const QString drm = root.path() + "/sys/class/drm/";
    // card1: an integrated adapter driving a monitor; card0: a discrete one with no output.
    writeFile(drm + "card1/device/uevent", "DRIVER=i915\nPCI_CLASS=30000\nPCI_ID=8086:3E92\n");
    writeFile(drm + "card1-HDMI-A-1/status", "connected\n");
    writeFile(drm + "card1-HDMI-A-1/enabled", "enabled\n");
    writeFile(drm + "card1-DP-1/status", "disconnected\n");
    writeFile(drm + "card0/device/uevent", "DRIVER=nvidia\nPCI_ID=10DE:1F08\n");
    writeFile(drm + "card0-DP-2/status", "connected\n");
    writeFile(drm + "card0-DP-2/enabled", "disabled\n");
    // card10 has no PCI_ID, so there is nothing to look up in pci.ids.
    writeFile(drm + "card10/device/uevent", "DRIVER=virtio-pci\n");
    // A render node has a uevent too, but it is not counted as an adapter.
    writeFile(drm + "renderD128/device/uevent", "DRIVER=i915\n");
    writeFile(drm + "version", "drm 1.1.0 20060810\n");
    writeFile(root.path() + "/sys/module/nvidia/version", "535.104.05\n");
    // The double-tab line is a subsystem entry, and 3e91 is a neighbouring device. Neither may
    // supply card1's name; only the 3e92 line does.
    writeFile(root.path() + "/usr/share/misc/pci.ids",
              "# comment\n8086  Intel Corporation\n\t3e91  CoffeeLake-S GT2\n"
              "\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n\t\t1028 0869  Vostro\n"
              "10de  NVIDIA Corporation\n\t1f08  TU106 [GeForce RTX 2060 Rev. A]\n");

    const QList<platform::DisplayAdapter> adapters = platform::displayAdapters(root.path());
    // The three adapters are card0, card1 and card10, in that order. No PCI_CLASS is needed, since
    // card0 has none.
    QCOMPARE(adapters.size(), 3);
    QCOMPARE(adapters.at(0).name,
             QStringLiteral("NVIDIA Corporation TU106 [GeForce RTX 2060 Rev. A] (nvidia)"));
    // card0-DP-2 is connected but disabled, so card0 drives no output.
    QCOMPARE(adapters.at(0).attached, false);
    // The driver version is read from /sys/module/<driver>/version.
    QCOMPARE(adapters.at(0).driverVersion, QStringLiteral("535.104.05"));
    QCOMPARE(adapters.at(1).name,
             QStringLiteral("Intel Corporation CoffeeLake-S GT2 [UHD Graphics 630] (i915)"));
    // HDMI-A-1 is connected and enabled, which is enough for card1; the disconnected DP-1 does not
    // change that.
    QCOMPARE(adapters.at(1).attached, true);
    // Without /sys/module/i915/version the version stays empty.
    QCOMPARE(adapters.at(1).driverVersion, QString());
    // Without a PCI_ID the name falls back to the folder name plus the driver.
    QCOMPARE(adapters.at(2).name, QStringLiteral("card10 (virtio-pci)"));
}

QTEST_GUILESS_MAIN(ProcessSamplesTest)
#include "tst_process_samples.moc"
