#include "common/WorkerPool.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QMutex>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

namespace {

QMutex registryMutex;

std::vector<QThreadPool*>& Pools() {
    static std::vector<QThreadPool*> pools;
    return pools;
}

std::vector<std::function<void(const QDeadlineTimer&)>>& DrainSteps() {
    static std::vector<std::function<void(const QDeadlineTimer&)>> steps;
    return steps;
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

void WorkerPool::AddDrainStep(std::function<void(const QDeadlineTimer& deadline)> step) {
    QMutexLocker lock(&registryMutex);
    DrainSteps().push_back(std::move(step));
}

void WorkerPool::Drain(QObject* context, std::function<void()> done) {
    const std::vector<QThreadPool*> pools = RegisteredPools();
    std::vector<std::function<void(const QDeadlineTimer&)>> steps;
    {
        QMutexLocker lock(&registryMutex);
        steps = DrainSteps();
    }
    for (QThreadPool* pool : pools)
        pool->clear();
    auto* watcher = new QFutureWatcher<void>(context);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, context, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        done();
    });
    // The waiting happens on a worker of Qt's own pool, which is none of ours.
    watcher->setFuture(QtConcurrent::run([pools, steps] {
        const QDeadlineTimer deadline(ExitGraceMilliseconds);
        for (QThreadPool* pool : pools)
            pool->waitForDone(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
        for (const auto& step : steps)
            step(deadline);
    }));
}
