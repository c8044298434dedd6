// How the checkout's pipeline programs are named and started on this system, and how a
// running pipeline is ended together with everything it started.
#pragma once

#include <QString>

class QProcess;

namespace platform {

// The PowerShell program that runs the checkout's scripts: "powershell.exe" on Windows,
// "pwsh" (PowerShell 7, found on PATH) elsewhere. The arguments are the same on both.
QString powerShellProgram();

// The portable Python that the pipeline's stage "tools" leaves, relative to the repository
// root: "data/_tools/python/python.exe" on Windows, "data/_tools/python/bin/python3" elsewhere.
QString portablePythonPath();

// The runner's file name: "ps2EntryRunner.exe" on Windows, "ps2EntryRunner" elsewhere.
QString runnerFile();

// Makes `process`, when started, the leader of a process group of its own, so that
// killProcessTree can later end it with all of its children and grandchildren.
void startInOwnProcessGroup(QProcess &process);

// Ends the process `pid` and every process it started, as "taskkill /T /F /PID" does, and
// returns once none of them is alive any more (at most a few seconds). False when some
// process of the tree was still alive at the end of the wait.
bool killProcessTree(qint64 pid);

// How large a started program's environment may be, in bytes as the system counts them: one
// "NAME=value" entry with its terminator (Linux: 32 pages; a longer one makes execve fail with
// E2BIG), and every entry with its terminator and pointer together (Linux: ARG_MAX, which the
// arguments share). On Windows both are the 32,767 UTF-16 units of an environment block.
struct EnvironmentLimits
{
    qint64 entryBytes = 0;
    qint64 totalBytes = 0;
};
EnvironmentLimits environmentLimits();

// The bytes one "NAME=value" entry takes against EnvironmentLimits::entryBytes.
qint64 environmentEntryBytes(const QString &name, const QString &value);

} // namespace platform
