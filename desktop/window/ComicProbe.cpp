/*
 * Lists requested comics on a worker, one at a time and in order, and hands each result to the
 * ready or failed callback. Request queues, StartNext takes the front entry and watches its
 * future, and the finished handler answers and then starts the next. A listing prefetched at
 * launch is picked up if the path and order match. A locked comic comes back unopened and is
 * opened again through the password prompt.
 */
#include "window/ComicProbe.h"

#include "document/ComicDocument.h"
#include "EncryptedComicException.h"
#include "common/LibraryMessages.h"
#include "common/WorkerPool.h"
#include "window/ComicPasswordPrompt.h"

#include <QCoreApplication>
#include <QFutureWatcher>
#include <QThreadPool>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

namespace {

QString Translated(const char* failure) { return LibraryMessages::Translate(failure); }

QThreadPool* ProbePool() {
    // One comic at a time, so that tabs open in the order they were asked for.
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

} // namespace

ComicProbe::ComicProbe(QWidget* parent, Ready ready, Failed failed)
    : QObject(parent), _parent(parent), _ready(std::move(ready)), _failed(std::move(failed)) {}

void ComicProbe::Request(const std::string& path, Velloran::PageOrder order) {
    _waiting.push_back({path, order});
    StartNext();
}

void ComicProbe::StartNext() {
    // One request is in flight at a time; the others stay queued until the finished handler calls
    // this again.
    if (_running || _waiting.empty())
        return;
    _running = true;
    const Waiting request = _waiting.front();
    _waiting.pop_front();
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request] {
        watcher->deleteLater();
        const Outcome outcome = watcher->result();
        // The running flag stays set while this may show a password prompt, so a request made
        // meanwhile only queues and cannot overtake this one.
        Answer(request, outcome);
        _running = false;
        StartNext();
        if (!Busy())
            emit Settled();
    });
    // A launch's comic may already be listed, or on its way.
    Prefetched& early = Early();
    const bool prefetched = early.future.isValid() && early.path == request.path && early.order == request.order;
    const QFuture<Outcome> future = prefetched ? early.future : Start(request.path, request.order);
    // Cleared whether it matched or not, so a prefetch can serve only the next request started.
    // One that did not match still holds its place in the pool ahead of this request's own
    // listing.
    early = Prefetched{};
    // Set after the connection, so a future that has already finished is still reported.
    watcher->setFuture(future);
}

void ComicProbe::Prefetch(const std::string& path, Velloran::PageOrder order, ReadingSession::OpeningPage first) {
    Early() = Prefetched{path, order, Start(path, order, first)};
}

QFuture<ComicProbe::Outcome> ComicProbe::Start(const std::string& path, Velloran::PageOrder order,
                                               ReadingSession::OpeningPage first) {
    return QtConcurrent::run(ProbePool(), [path, order, first] {
        Outcome outcome = Examine(path, order);
        // The page asked for may not exist in this comic: page 12 of a comic with 10 pages fails
        // 12 < 10, and no early picture is read.
        if (outcome.document && first.page >= 0 && first.page < outcome.document->PageCount())
            outcome.early = {first.page, PageLoader::ReadQuickly(*outcome.document, first.page, first.box)};
        return outcome;
    });
}

ComicProbe::Prefetched& ComicProbe::Early() {
    static Prefetched early;
    return early;
}

void ComicProbe::Answer(const Waiting& request, const Outcome& outcome) {
    if (outcome.failed) {
        _failed(request.path, Translated(outcome.failure.c_str()));
        return;
    }
    if (!outcome.locked) {
        _ready(request.path, outcome.document, outcome.early);
        return;
    }
    // Asking for the password is the interface thread's; a comic that wants one is
    // read again there with each answer.
    QString failure;
    // A null document with an empty failure means the user cancelled the prompt: neither callback
    // runs.
    if (std::shared_ptr<ComicDocument> document = Probe(_parent, request.path, request.order, failure))
        _ready(request.path, std::move(document), EarlyPage{});
    else if (!failure.isEmpty())
        _failed(request.path, failure);
}

ComicProbe::Outcome ComicProbe::Examine(const std::string& path, Velloran::PageOrder order) {
    Outcome outcome;
    try {
        outcome.document = ComicDocument::Open(path, order);
    } catch (const Velloran::EncryptedComicException&) {
        outcome.locked = true;
    } catch (const std::exception& e) {
        outcome.failed = true;
        outcome.failure = e.what();
    }
    return outcome;
}

std::shared_ptr<ComicDocument> ComicProbe::Probe(QWidget* parent, const std::string& path, Velloran::PageOrder order,
                                                 QString& failure) {
    std::shared_ptr<ComicDocument> document;
    try {
        const bool unlocked =
            ComicPasswordPrompt::Unlock(parent, path, [&] { document = ComicDocument::Open(path, order); });
        if (!unlocked)
            document.reset();
        return document;
    } catch (const std::exception& e) {
        // Reached for errors other than a missing password, which the prompt handles itself.
        failure = Translated(e.what());
    }
    return nullptr;
}
