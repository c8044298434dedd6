#include "pipeline.h"

#include "platform.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QThread>

#include <signal.h>
#include <unistd.h>

namespace platform {

QString powerShellProgram()
{
    return QStringLiteral("pwsh");
}

QString portablePythonPath()
{
    return QStringLiteral("data/_tools/python/bin/python3");
}

QString runnerFile()
{
    return programFile(QStringLiteral("ps2EntryRunner"));
}

void startInOwnProcessGroup(QProcess &process)
{
    // A new session makes the child the leader of a new process group whose id is its pid;
    // everything it starts stays in that group unless it leaves on purpose.
    process.setChildProcessModifier([]() { ::setsid(); });
}

namespace {

struct ProcessFacts
{
    qint64 parent = 0;
    qint64 group = 0;
    bool alive = false; // running or sleeping: neither a zombie nor gone
};

// Every process of the system as /proc shows it: parent, process group and whether it lives.
QHash<qint64, ProcessFacts> processTable()
{
    QHash<qint64, ProcessFacts> table;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : entries) {
        bool isPid = false;
        const qint64 pid = name.toLongLong(&isPid);
        if (!isPid)
            continue;
        QFile stat(QStringLiteral("/proc/") + name + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid pgrp ...": the command may hold spaces and parentheses.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() < 3)
            continue;
        ProcessFacts facts;
        const char state = fields[0].isEmpty() ? 'X' : fields[0][0];
        facts.alive = state != 'Z' && state != 'X' && state != 'x';
        facts.parent = fields[1].toLongLong();
        facts.group = fields[2].toLongLong();
        table.insert(pid, facts);
    }
    return table;
}

// `pid` and its descendants, found through the parent links, plus the members of its group.
QSet<qint64> treeOf(qint64 pid, const QHash<qint64, ProcessFacts> &table)
{
    QSet<qint64> tree{pid};
    bool grown = true;
    while (grown) {
        grown = false;
        for (auto it = table.cbegin(); it != table.cend(); ++it) {
            if (tree.contains(it.key()))
                continue;
            if (tree.contains(it->parent) || it->group == pid) {
                tree.insert(it.key());
                grown = true;
            }
        }
    }
    return tree;
}

} // namespace

bool killProcessTree(qint64 pid)
{
    if (pid <= 0)
        return true;
    // Stop the tree first so that nobody forks or reparents while it is being collected.
    ::kill(-static_cast<pid_t>(pid), SIGSTOP);
    const QSet<qint64> tree = treeOf(pid, processTable());
    ::kill(-static_cast<pid_t>(pid), SIGKILL);
    for (qint64 member : tree)
        ::kill(static_cast<pid_t>(member), SIGKILL);

    QDeadlineTimer deadline(5000);
    for (;;) {
        const QHash<qint64, ProcessFacts> table = processTable();
        bool anyAlive = false;
        for (qint64 member : tree) {
            const auto it = table.constFind(member);
            if (it != table.cend() && it->alive) {
                anyAlive = true;
                break;
            }
        }
        if (!anyAlive)
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

EnvironmentLimits environmentLimits()
{
    const long page = ::sysconf(_SC_PAGESIZE);
    const long argMax = ::sysconf(_SC_ARG_MAX);
    // MAX_ARG_STRLEN is 32 pages in every Linux since 2.6.23.
    return {32 * qint64(page > 0 ? page : 4096), argMax > 0 ? qint64(argMax) : 131072};
}

qint64 environmentEntryBytes(const QString &name, const QString &value)
{
    return name.toLocal8Bit().size() + 1 + value.toLocal8Bit().size() + 1;
}

} // namespace platform
