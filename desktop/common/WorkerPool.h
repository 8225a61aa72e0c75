#pragma once

#include <QDeadlineTimer>

#include <functional>

class QObject;
class QThreadPool;

// Thread pools for background work that live until the process ends (a pool's own
// destructor would join its workers without a limit, so none is deleted). Before the
// program ends it drains them with its event loop still running: queued work is
// dropped, and a worker waits for the work already running while the interface thread
// keeps delivering results and deletions.
class WorkerPool {
public:
    static constexpr int ExitGraceMilliseconds = 2000;

    // A new pool of at most `threads` workers.
    static QThreadPool* Create(int threads);

    // Drops queued work and calls `done` on `context`'s thread once the running work of
    // every pool and every drain step ended, or the grace ran out.
    static void Drain(QObject* context, std::function<void()> done);
    // Background work outside the pools: `step` runs on the draining worker, after the
    // pools, and returns once that work ended or `deadline` expired.
    static void AddDrainStep(std::function<void(const QDeadlineTimer& deadline)> step);
};
