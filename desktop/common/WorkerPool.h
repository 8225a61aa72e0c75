#pragma once

#include <functional>

class QObject;
class QThreadPool;

// Thread pools for background work that live until the process ends (a pool's own
// destructor would join its workers without a limit, so none is deleted). Before the
// program ends it drains them with its event loop still running: queued work is
// dropped, and the interface thread checks now and then, never waiting, whether the
// work already running has ended, delivering results and deletions in between.
class WorkerPool {
public:
    static constexpr int ExitGraceMilliseconds = 2000;

    // A new pool of at most `threads` workers.
    static QThreadPool* Create(int threads);

    static constexpr int CheckMilliseconds = 10;

    // Drops queued work and calls `done` on `context`'s thread once the running work of
    // every pool ended and every drain check holds, or the grace ran out.
    static void Drain(QObject* context, std::function<void()> done);
    // Background work outside the pools: `ended` tells, without waiting, whether it is over.
    static void AddDrainCheck(std::function<bool()> ended);
};
