#include "libraries/LibraryScanBuilder.h"

#include "common/NativePath.h"
#include "common/WorkerPool.h"

#include <QThreadPool>

#include <utility>

namespace {

// Batches small enough for the interface thread to add between two frames, and
// frequent enough that the tree and the count move while a slow disk is walked.
constexpr size_t BatchEntries = 512;
constexpr qint64 BatchMilliseconds = 100;

QThreadPool* BuildingPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

} // namespace

LibraryScanBuilder::LibraryScanBuilder(QPromise<LibraryScanBatchPointer>& promise, bool walking) : _promise(promise) {
    // The index holds the reading state of the comics it replays; only a walk of a
    // library it has never seen looks the pages up in the page memory.
    if (walking)
        _pages = ComicMemory::ReadAllPages();
    NewBatch();
}

LibraryScanBuilder::~LibraryScanBuilder() = default;

void LibraryScanBuilder::Hand(const std::shared_ptr<LibraryScanState>& scan, std::vector<LibraryWalkStep> steps,
                              bool last) {
    BuildingPool()->start([scan, steps = std::move(steps), last]() mutable {
        if (!scan->builder)
            scan->builder = std::make_unique<LibraryScanBuilder>(scan->promise, scan->walking.load());
        scan->builder->Take(steps, last);
        if (!last)
            return;
        scan->promise.finish();
    });
}

void LibraryScanBuilder::Take(std::vector<LibraryWalkStep>& steps, bool last) {
    for (LibraryWalkStep& step : steps) {
        if (_promise.isCanceled())
            return;
        if (step.enter)
            Enter(step);
        else
            Leave(step);
    }
    if (last)
        Flush();
}

void LibraryScanBuilder::Enter(LibraryWalkStep& step) {
    _pending.push_back(PendingFolder{std::move(step.name), std::move(step.path), 0, _pending.empty()});
}

void LibraryScanBuilder::Leave(LibraryWalkStep& step) {
    if (_pending.empty())
        return;
    const QByteArray folderPath = NativePath::Encode(_pending.back().path);
    const bool anyRemembered = !_pages.byPath.isEmpty() || !_pages.byLegacyKey.isEmpty();
    for (size_t i = 0; i < step.comics.size(); ++i) {
        if (i % 256 == 255 && _promise.isCanceled())
            return;
        const LibraryListed& file = step.comics[i];
        ReportPendingFolders();
        // A first walk knows no ComicInfo yet: the search reads the name alone.
        const QString name = PrettyName(file.name);
        LibraryNode& node = _batch->AddComic(_pending.back().node, folderPath, NativePath::Encode(file.name),
                                             name.toUtf8(), name.toCaseFolded().toUtf8());
        node.comicType = std::uint8_t(file.comicType);
        if (anyRemembered)
            node.rememberedPage = _pages.PageOf(_batch->text.Path(node.folder, node.fileName)).value_or(-1);
        ++_comics;
        Added();
    }
    _pending.pop_back();
}

void LibraryScanBuilder::ReportPendingFolders() {
    for (size_t i = 1; i < _pending.size(); ++i) {
        PendingFolder& folder = _pending[i];
        if (folder.reported)
            continue;
        folder.reported = true;
        _batch->AddFolder(_pending[i - 1].node, NativePath::Encode(folder.path));
        folder.node = _nextNode;
        Added();
    }
}

void LibraryScanBuilder::Added() {
    ++_nextNode;
    if (++_entries >= BatchEntries || _sinceFlush.elapsed() >= BatchMilliseconds)
        Flush();
}

void LibraryScanBuilder::NewBatch() {
    _batch = std::make_shared<LibraryScanBatch>();
    _batch->firstNode = _nextNode;
    _batch->nodes.reserve(BatchEntries);
    _batch->folded.reserve(BatchEntries);
    _entries = 0;
    _sinceFlush.start();
}

void LibraryScanBuilder::Flush() {
    if (_entries == 0 || _promise.isCanceled())
        return;
    _batch->comicsSoFar = _comics;
    _promise.addResult(LibraryScanBatchPointer(std::move(_batch)));
    NewBatch();
}
