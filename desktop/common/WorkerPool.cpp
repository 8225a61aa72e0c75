#include "common/WorkerPool.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMutex>
#include <QThreadPool>

#include <vector>

namespace {

QMutex poolsMutex;

std::vector<QThreadPool*>& Pools() {
    static std::vector<QThreadPool*> pools;
    return pools;
}

// Runs while the application object is destroyed, while the image decoders still exist.
// A task that outlasts the grace is left to the end of the process rather than joined.
void FinishAtExit() {
    std::vector<QThreadPool*> pools;
    {
        QMutexLocker lock(&poolsMutex);
        pools = Pools();
    }
    for (QThreadPool* pool : pools)
        pool->clear();
    const QDeadlineTimer deadline(WorkerPool::ExitGraceMilliseconds);
    for (QThreadPool* pool : pools)
        pool->waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
}

} // namespace

QThreadPool* WorkerPool::Create(int threads) {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    pool->setExpiryTimeout(5000);
    QMutexLocker lock(&poolsMutex);
    if (Pools().empty())
        qAddPostRoutine(FinishAtExit);
    Pools().push_back(pool);
    return pool;
}
