/*
 * Starts, stops and observes processes on Linux. The timed waits are built on WaitUntil, which
 * polls and sleeps in the calling thread; facts about a process come from /proc at each call, so
 * they also work for processes that were not started here.
 */
#include "desktop.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>

void KillOnParentDeath()
{
    // Runs in the child before exec, and the setting survives exec. The kernel ties it to the
    // thread that started the child, not to the whole parent process.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

std::unique_ptr<QProcess> StartProgram(const Command &What, QProcessEnvironment Environment,
                                       const QString &ErrorFile)
{
    auto process = std::make_unique<QProcess>();
    process->setChildProcessModifier(&KillOnParentDeath);
    // A test's temporary folder is its own (TMPDIR); what it starts uses the system's: Wine 10
    // aborts at start wherever TMPDIR is set.
    Environment.remove(QStringLiteral("TMPDIR"));
    // Inserted last, so the command's own values win, even a TMPDIR it sets.
    Environment.insert(What.Environment);
    process->setProcessEnvironment(Environment);
    if (ErrorFile.isEmpty())
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    else
        process->setStandardErrorFile(ErrorFile);
    process->start(What.Program, What.Arguments);
    return process;
}

void Stop(QProcess *Process)
{
    if (!Process || Process->state() == QProcess::NotRunning)
        return;
    Process->terminate();
    if (!Process->waitForFinished(3000))
        Process->kill();
    Process->waitForFinished(3000);
}

bool WaitUntil(const std::function<bool()> &Condition, int TimeoutMs, int PollMs)
{
    // The condition is tested before the deadline, so it runs at least once even with a timeout of
    // 0.
    const QDeadlineTimer deadline(TimeoutMs);
    while (!Condition()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(std::uint64_t(PollMs));
    }
    return true;
}

namespace {

// The fields of /proc/PID/stat after the command name (which may hold spaces): the state first.
QList<QByteArray> StatFields(qint64 Pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(Pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    // "12 (a b) S 1 ..." gives "S", "1", ...: searching for the last ')' also copes with a name
    // that contains one.
    return line.mid(line.lastIndexOf(')') + 2).split(' ');
}

} // namespace

bool HasEnded(qint64 Pid)
{
    const QList<QByteArray> fields = StatFields(Pid);
    return fields.isEmpty() || fields.front() == "Z" || fields.front() == "X";
}

bool WaitWhileRunning(qint64 Pid, const std::function<bool()> &Condition, int TimeoutMs, int PollMs)
{
    bool met = false;
    // WaitUntil also returns true when the process ended, so met keeps the condition's own result.
    // The condition goes first and still counts if the process has just ended.
    WaitUntil([&] { return (met = Condition()) || HasEnded(Pid); }, TimeoutMs, PollMs);
    return met;
}

bool IsSameOrDescendant(qint64 Pid, qint64 Ancestor)
{
    // Up the chain of parents; process 1 and 0 end it.
    for (qint64 p = Pid; p > 1; p = StatFields(p).value(1).toLongLong()) {
        if (p == Ancestor)
            return true;
    }
    return false;
}

long long CpuTicks(qint64 Pid)
{
    const QList<QByteArray> fields = StatFields(Pid);
    if (fields.isEmpty())
        return -1;
    // User and system time are fields 14 and 15 of the line; the list starts at field 3, hence 11
    // and 12.
    return fields.value(11).toLongLong() + fields.value(12).toLongLong();
}

bool WaitUntilIdle(qint64 Pid, int TimeoutMs)
{
    long long before = CpuTicks(Pid);
    QDeadlineTimer interval(500);
    return WaitUntil(
        [&] {
            if (!interval.hasExpired())
                return false;
            const long long now = CpuTicks(Pid);
            // From 40 ticks to 42 is idle; 43 is not, and becomes the next baseline. A negative
            // reading means the process is gone, which is not idle.
            const bool idle = now >= 0 && now - before <= 2;
            before = now;
            interval.setRemainingTime(500);
            return idle;
        },
        TimeoutMs, 20);
}

long long StatusKiB(qint64 Pid, const char *Field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(Pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the whole field name match. "VmRSS:   5120 kB" yields 5120.
    const QByteArray prefix = QByteArray(Field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}
