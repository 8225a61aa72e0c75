#pragma once

class QThreadPool;

// Thread pools for background work that live until the process ends. When the
// application object goes, queued work is dropped and work already running gets a
// short grace together, so closing the window never hangs on a slow disk or decoder.
// A pool's own destructor would join its workers without a limit, so none is deleted.
class WorkerPool {
public:
    static constexpr int ExitGraceMilliseconds = 2000;

    // A new pool of at most `threads` workers.
    static QThreadPool* Create(int threads);
};
