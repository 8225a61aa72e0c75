#include "common/StartupTimeline.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QSet>

#include <ctime>
#include <unistd.h>

Q_LOGGING_CATEGORY(startupLog, "tessarine.startup", QtInfoMsg)

namespace StartupTimeline {

namespace {

QElapsedTimer& Clock() {
    static QElapsedTimer clock;
    return clock;
}

// Milliseconds from the process's creation to now, to the kernel's clock tick;
// negative where /proc cannot tell.
qint64 SinceProcessStart() {
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which may hold spaces, start past its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double started = fields[19].toDouble() / ticks; // field 22: start time since boot
    return qint64((double(now.tv_sec) + now.tv_nsec / 1e9 - started) * 1000);
}

qint64 CpuMilliseconds(clockid_t clock) {
    timespec used{};
    clock_gettime(clock, &used);
    return qint64(used.tv_sec) * 1000 + used.tv_nsec / 1000000;
}

} // namespace

void Start() {
    Clock().start();
    if (startupLog().isDebugEnabled())
        qCDebug(startupLog).noquote() << "before main:" << SinceProcessStart() << "ms";
}

void Mark(const char* step) {
    if (!startupLog().isDebugEnabled() || !Clock().isValid())
        return;
    static QSet<QByteArray> seen;
    if (seen.contains(step))
        return;
    seen.insert(step);
    // The processor time tells work from waiting on a machine shared with other work.
    qCDebug(startupLog).noquote() << Clock().elapsed() << "ms:" << step << "| cpu"
                                  << CpuMilliseconds(CLOCK_THREAD_CPUTIME_ID) << "ms here,"
                                  << CpuMilliseconds(CLOCK_PROCESS_CPUTIME_ID) << "ms in all";
}

} // namespace StartupTimeline
