/*
 * Turns folders and comics, added one at a time, into numbered batches of tree nodes that are sent
 * to the scan's promise or held for another writer. Each Add method puts a node in the current
 * batch and calls Added, which numbers it and flushes when the batch is full or old. Held batches
 * are numbered as if they stood alone, and SendAfter shifts them behind another writer's. Names
 * worked out on the way gather in _toStore until Finish hands them to the index.
 */
#include "libraries/LibraryBatchWriter.h"

#include "LibraryIndex.h"
#include "common/DesktopLogging.h"
#include "common/NativePath.h"
#include "common/WorkerPool.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryScanBuilder.h"
#include "libraries/LibraryShownName.h"

#include <QFile>
#include <QThreadPool>
#include <QtDebug>

#include <string_view>
#include <utility>

namespace {

// As many rows as the window adds between two frames, and often enough that the
// tree moves while a large library is read.
constexpr size_t BatchEntries = 512;
constexpr qint64 BatchMilliseconds = 100;

QByteArrayView Bytes(std::string_view text) { return QByteArrayView(text.data(), qsizetype(text.size())); }

std::string_view FileName(std::string_view path) { return path.substr(path.find_last_of('/') + 1); }

// Names are stored apart from the reading, which the next scan may already need.
QThreadPool* StoringPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

// The comics are moved into the job, which opens an index of its own, so it does not depend on the
// writer still being there.
void StoreShown(std::vector<Velloran::ShownComic> comics) {
    if (comics.empty())
        return;
    StoringPool()->start([file = QFile::encodeName(LibraryCheck::IndexFile()).toStdString(),
                          comics = std::move(comics)] {
        Velloran::LibraryIndex index(
            file, [](const std::string& line) { qCWarning(libraryLog).noquote() << QString::fromStdString(line); });
        index.SetShown(comics);
    });
}

} // namespace

LibraryBatchWriter::LibraryBatchWriter(std::shared_ptr<LibraryScanState> scan, Batches batches)
    : _scan(std::move(scan)), _batches(batches) {
    NewBatch();
}

LibraryBatchWriter::~LibraryBatchWriter() = default;

LibraryBatchWriter::Names LibraryBatchWriter::NamesOf(const Velloran::IndexedComicView& comic, LibraryText& text) {
    const std::string_view fileName = FileName(comic.path);
    const QString shown =
        LibraryShownName::Of(NativePath::Decode(QByteArray(fileName.data(), qsizetype(fileName.size()))), _utf8);
    const QString about = LibraryCheck::About(comic);
    // Name and description are folded as one text. The newline between them keeps a search without
    // one from matching across the two.
    const QString searched = (about.isEmpty() ? shown : shown + QLatin1Char('\n') + about).toCaseFolded();
    const Names names{text.AddUtf8(shown), text.AddUtf8(searched)};
    // Viewed only after both texts are added, since adding may move the block and leave an earlier
    // view dangling.
    const QByteArrayView shownBytes = text.View(names.shown);
    const QByteArrayView foldedBytes = text.View(names.folded);
    _toStore.push_back(Velloran::ShownComic{std::string(comic.path), comic.modified, comic.infoModified,
                                            std::string(shownBytes.data(), size_t(shownBytes.size())),
                                            std::string(foldedBytes.data(), size_t(foldedBytes.size()))});
    return names;
}

std::int32_t LibraryBatchWriter::AddFolder(std::int32_t parent, QByteArrayView path) {
    _batch->AddFolder(parent, path);
    return Added();
}

std::int32_t LibraryBatchWriter::AddNamedFolder(std::int32_t parent, QByteArrayView path, QByteArrayView name) {
    _batch->AddNamedFolder(parent, path, name);
    return Added();
}

std::int32_t LibraryBatchWriter::AddComic(std::int32_t parent, QByteArrayView folder, QByteArrayView fileName,
                                          QByteArrayView shown, QByteArrayView folded, int kind, int pages,
                                          int rememberedPage) {
    // The node is filled and the comic counted before Added, which may send this batch away and
    // start another.
    LibraryNode& node = _batch->AddComic(parent, folder, fileName, shown, folded);
    node.comicType = std::uint8_t(kind);
    node.pageCount = pages;
    node.rememberedPage = rememberedPage;
    ++_comics;
    return Added();
}

std::int32_t LibraryBatchWriter::AddComic(std::int32_t parent, const Velloran::IndexedComicView& comic,
                                          std::string_view fileName) {
    // Names worked out at an earlier start go from the row to the batch in one copy.
    if (!comic.shown.empty() && !comic.searched.empty())
        return AddComic(parent, Bytes(comic.folder), Bytes(fileName), Bytes(comic.shown), Bytes(comic.searched),
                        comic.kind, comic.pages, comic.rememberedPage);
    // The scratch text is reused for each comic, so views into it last only until the next one;
    // the names kept for storing are copies.
    _scratch.Truncate(0);
    const Names names = NamesOf(comic, _scratch);
    return AddComic(parent, Bytes(comic.folder), Bytes(fileName), _scratch.View(names.shown),
                    _scratch.View(names.folded), comic.kind, comic.pages, comic.rememberedPage);
}

std::int32_t LibraryBatchWriter::AddComic(std::int32_t parent, const Velloran::IndexedComicView& comic) {
    return AddComic(parent, comic, FileName(comic.path));
}

bool LibraryBatchWriter::Canceled() const { return _scan->promise.isCanceled(); }

// Gives the number of the node just added. Numbers run on across batches, so a caller can use it
// as a parent even when the flush here has already sent the node. Besides the full batch, the
// clock is looked at only when the next number divides by 64.
std::int32_t LibraryBatchWriter::Added() {
    const std::int32_t node = _nextNode++;
    // The clock is read now and then: it costs about as much as a row.
    if (_batch->nodes.size() >= BatchEntries || (_nextNode % 64 == 0 && _sinceFlush.elapsed() >= BatchMilliseconds))
        Flush();
    return node;
}

void LibraryBatchWriter::NewBatch() {
    _batch = std::make_shared<LibraryScanBatch>();
    _batch->firstNode = _nextNode;
    _batch->nodes.reserve(BatchEntries);
    _batch->folded.reserve(BatchEntries);
    _batch->text.reserve(BatchEntries * 48);
    _sinceFlush.start();
}

// The exchange leaves _batch null, so NewBatch has to follow before another node is added. After a
// cancel nothing is sent and the old batch stays in place.
void LibraryBatchWriter::Flush() {
    if (_batch->nodes.empty() || Canceled())
        return;
    _batch->comicsSoFar = _comics;
    if (_batches == Batches::Held)
        _held.push_back(std::exchange(_batch, nullptr));
    else
        _scan->promise.addResult(std::exchange(_batch, nullptr));
    NewBatch();
}

// Sends the other writer's held batches as if their nodes had been added here. Only what is
// already in _held goes, so the other writer must have been flushed first, as its Finish does.
void LibraryBatchWriter::SendAfter(LibraryBatchWriter& later) {
    Flush();
    // Taken once, before the loop moves _nextNode on. If the next number here is 701, the offset
    // is 700: the other writer's node 1 becomes 701 and a parent of 5 becomes 705.
    const std::int32_t offset = _nextNode - 1;
    const long comics = _comics;
    for (LibraryScanBatchPointer& batch : later._held) {
        if (Canceled())
            break;
        // Node 0 is the library, the same for both.
        batch->firstNode += offset;
        for (LibraryNode& node : batch->nodes) {
            if (node.parent > 0)
                node.parent += offset;
        }
        // The held counts begin at the other writer's own start, so the comics counted here are
        // added to each.
        batch->comicsSoFar += comics;
        _nextNode += std::int32_t(batch->nodes.size());
        _comics = batch->comicsSoFar;
        _scan->promise.addResult(std::move(batch));
    }
    later._held.clear();
    // The current batch took its number before the other writer's nodes went in, and what is added
    // next must follow them.
    _batch->firstNode = _nextNode;
}

void LibraryBatchWriter::Finish() {
    Flush();
    // A writer that holds its batches leaves the promise open, because they still have to go
    // through it in SendAfter.
    if (_batches == Batches::Sent)
        _scan->promise.finish();
    // After the tree has it all: the next start reads what was worked out here.
    if (!Canceled())
        StoreShown(std::exchange(_toStore, {}));
}
