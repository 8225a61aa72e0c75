#include "common/WorkerPool.h"

#include <QCoreApplication>
#include <QMutex>
#include <QDeadlineTimer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace {

QMutex registryMutex;

std::vector<QThreadPool*>& Pools() {
    static std::vector<QThreadPool*> pools;
    return pools;
}

std::vector<std::function<bool()>>& DrainChecks() {
    static std::vector<std::function<bool()>> checks;
    return checks;
}

std::vector<QThreadPool*> RegisteredPools() {
    QMutexLocker lock(&registryMutex);
    return Pools();
}

// Runs while the application object is destroyed, for programs that did not drain:
// queued work never starts. Nothing is waited for here.
void DropQueuedWorkAtExit() {
    for (QThreadPool* pool : RegisteredPools())
        pool->clear();
}

} // namespace

QThreadPool* WorkerPool::Create(int threads) {
    auto* pool = new QThreadPool;
    pool->setMaxThreadCount(threads);
    pool->setExpiryTimeout(5000);
    QMutexLocker lock(&registryMutex);
    if (Pools().empty())
        qAddPostRoutine(DropQueuedWorkAtExit);
    Pools().push_back(pool);
    return pool;
}

void WorkerPool::AddDrainCheck(std::function<bool()> ended) {
    QMutexLocker lock(&registryMutex);
    DrainChecks().push_back(std::move(ended));
}

void WorkerPool::Drain(QObject* context, std::function<void()> done) {
    const std::vector<QThreadPool*> pools = RegisteredPools();
    std::vector<std::function<bool()>> checks;
    {
        QMutexLocker lock(&registryMutex);
        checks = DrainChecks();
    }
    for (QThreadPool* pool : pools)
        pool->clear();
    // Nobody waits: the interface thread looks now and then whether the running work
    // ended, delivering results and deletions in between.
    const auto ended = [pools, checks] {
        return std::all_of(pools.begin(), pools.end(), [](QThreadPool* pool) { return pool->activeThreadCount() == 0; }) &&
               std::all_of(checks.begin(), checks.end(), [](const std::function<bool()>& check) { return check(); });
    };
    auto* timer = new QTimer(context);
    const QDeadlineTimer deadline(ExitGraceMilliseconds);
    QObject::connect(timer, &QTimer::timeout, context, [timer, ended, deadline, done = std::move(done)] {
        if (!ended() && !deadline.hasExpired())
            return;
        timer->stop();
        timer->deleteLater();
        done();
    });
    timer->start(CheckMilliseconds);
}
