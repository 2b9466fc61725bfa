/*
 * Measures and limits processor use through getrusage and the scheduler's affinity calls, and
 * times a command that xargs spreads over many files. Pinning and unpinning share one affinity
 * mask, read at first use and then kept, so a second pin counts from the original set and not from
 * what an earlier pin left.
 */
#include "shared/testsupport/BenchProcess.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sched.h>
#include <sys/resource.h>

namespace testsupport
{
namespace
{
const cpu_set_t& FirstAllowed()
{
    // The static is filled once. Both callers reach it before their own sched_setaffinity call, so
    // the mask still holds the processors from before pinning.
    static const cpu_set_t allowed = []
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof(set), &set);
        return set;
    }();
    return allowed;
}
} // namespace

double ProcessorSeconds(bool children)
{
    rusage usage{};
    getrusage(children ? RUSAGE_CHILDREN : RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool PinToProcessors(int count)
{
    const cpu_set_t& all = FirstAllowed();
    cpu_set_t chosen;
    CPU_ZERO(&chosen);
    int taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
        if (CPU_ISSET(cpu, &all))
        {
            CPU_SET(cpu, &chosen);
            ++taken;
        }
    // With too few processors the && stops before the system call, so the affinity stays as it
    // was.
    return taken == count && sched_setaffinity(0, sizeof(chosen), &chosen) == 0;
}

void UnpinProcessors()
{
    sched_setaffinity(0, sizeof(cpu_set_t), &FirstAllowed());
}

double XargsSeconds(const QStringList& command, const QStringList& files, int processes, int perProcess)
{
    QElapsedTimer timer;
    timer.start();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("xargs"), QStringList{QStringLiteral("-P"), QString::number(processes),
                                                 QStringLiteral("-n"), QString::number(perProcess)} +
                                         command);
    if (!p.waitForStarted())
        return -1;
    p.write(files.join(QLatin1Char('\n')).toUtf8() + "\n");
    // Closing the channel gives xargs its end of input; without it xargs would wait for more names
    // until the one-hour limit below ran out.
    p.closeWriteChannel();
    if (!p.waitForFinished(3600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e9;
}
} // namespace testsupport
