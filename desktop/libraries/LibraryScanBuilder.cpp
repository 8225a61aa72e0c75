#include "libraries/LibraryScanBuilder.h"

#include "LibraryIndex.h"
#include "common/DesktopLogging.h"
#include "common/NativePath.h"
#include "common/WorkerPool.h"
#include "libraries/LibraryCheck.h"

#include <QFile>
#include <QThreadPool>
#include <QtDebug>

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

// Names are stored apart from the building, which the next scan may already need.
QThreadPool* StoringPool() {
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
        // After the tree has it all: the next start reads what was worked out here.
        if (!scan->promise.isCanceled())
            scan->builder->StoreShownNames();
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

void LibraryScanBuilder::StoreShownNames() { StoreShown(std::exchange(_toStore, {})); }

void LibraryScanBuilder::StoreShown(std::vector<Velloran::ShownComic> comics) {
    if (comics.empty())
        return;
    StoringPool()->start([file = QFile::encodeName(LibraryCheck::IndexFile()).toStdString(),
                          comics = std::move(comics)] {
        Velloran::LibraryIndex index(
            file, [](const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); });
        index.SetShown(comics);
    });
}

void LibraryScanBuilder::Enter(LibraryWalkStep& step) {
    _pending.push_back(PendingFolder{std::move(step.name), std::move(step.path), 0, _pending.empty(), step.literalName});
}

void LibraryScanBuilder::Leave(LibraryWalkStep& step) {
    if (_pending.empty())
        return;
    const QByteArray folderPath = NativePath::Encode(_pending.back().path);
    const bool anyRemembered = !_pages.byPath.isEmpty() || !_pages.byLegacyKey.isEmpty();
    for (size_t i = 0; i < step.comics.size(); ++i) {
        if (i % 256 == 255 && _promise.isCanceled())
            return;
        LibraryListed& file = step.comics[i];
        ReportPendingFolders();
        const bool known = !file.shown.isEmpty() && !file.searched.isEmpty();
        const QString name = file.shown.isEmpty() ? PrettyName(file.name) : std::move(file.shown);
        QString searched = std::move(file.searched);
        if (searched.isEmpty())
            searched = (file.about.isEmpty() ? name : name + QLatin1Char('\n') + file.about).toCaseFolded();
        const QByteArray shownBytes = name.toUtf8();
        const QByteArray searchedBytes = searched.toUtf8();
        if (file.fromIndex && !known)
            _toStore.push_back(Velloran::ShownComic{std::move(file.indexPath), file.modified, file.infoModified,
                                                    shownBytes.toStdString(), searchedBytes.toStdString()});
        const QByteArray folder = file.folder.isEmpty() ? folderPath : NativePath::Encode(file.folder);
        LibraryNode& node = _batch->AddComic(_pending.back().node, folder, NativePath::Encode(file.name), shownBytes,
                                             searchedBytes);
        node.comicType = std::uint8_t(file.comicType);
        if (file.fromIndex) {
            node.rememberedPage = file.rememberedPage;
            node.pageCount = file.pages;
        } else if (anyRemembered) {
            node.rememberedPage = _pages.PageOf(_batch->text.Path(node.folder, node.fileName)).value_or(-1);
        }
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
        const QByteArray path = NativePath::Encode(folder.path);
        if (folder.literalName)
            _batch->AddNamedFolder(_pending[i - 1].node, path, folder.fileName.toUtf8());
        else
            _batch->AddFolder(_pending[i - 1].node, path);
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
