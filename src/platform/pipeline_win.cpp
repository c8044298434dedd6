#include "pipeline.h"

#include "platform.h"

#include <QProcess>
#include <QStringList>

namespace platform {

QString powerShellProgram()
{
    return QStringLiteral("powershell.exe");
}

QString portablePythonPath()
{
    return QStringLiteral("data/_tools/python/python.exe");
}

QString runnerFile()
{
    return programFile(QStringLiteral("ps2EntryRunner"));
}

void startInOwnProcessGroup(QProcess &)
{
    // taskkill /T follows the parent links; nothing to prepare.
}

bool killProcessTree(qint64 pid)
{
    if (pid <= 0)
        return true;
    return QProcess::execute(QStringLiteral("taskkill"),
                             {QStringLiteral("/T"), QStringLiteral("/F"), QStringLiteral("/PID"),
                              QString::number(pid)})
        == 0;
}

EnvironmentLimits environmentLimits()
{
    // An environment block holds at most 32,767 UTF-16 units, counted here as two bytes each.
    return {2 * 32767, 2 * 32767};
}

qint64 environmentEntryBytes(const QString &name, const QString &value)
{
    return 2 * (qint64(name.size()) + 1 + value.size() + 1);
}

} // namespace platform
