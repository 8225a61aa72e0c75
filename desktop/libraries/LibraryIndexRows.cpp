#include "libraries/LibraryIndexRows.h"

#include "LibraryIndex.h"
#include "common/NativePath.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryScanBuilder.h"
#include "libraries/LibraryShownName.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// As many rows as the window adds between two frames, and often enough that the
// tree moves while a large library is read.
constexpr size_t BatchEntries = 512;
constexpr qint64 BatchMilliseconds = 100;

// `folder` is `path` or lies below it.
bool Within(std::string_view folder, std::string_view path) {
    if (folder.substr(0, path.size()) != path)
        return false;
    return folder.size() == path.size() || path.back() == '/' || folder[path.size()] == '/';
}

QByteArrayView Bytes(std::string_view text) { return QByteArrayView(text.data(), qsizetype(text.size())); }

} // namespace

LibraryIndexRows::LibraryIndexRows(std::shared_ptr<LibraryScanState> scan, const std::string& key)
    : _scan(std::move(scan)), _path(key) {
    _open.push_back(Open{key.size(), 0, 0, 0});
    NewBatch();
}

LibraryIndexRows::~LibraryIndexRows() = default;

void LibraryIndexRows::Add(const Velloran::IndexedComicView& comic) {
    const std::string_view folder = comic.folder;
    if (folder != _path) {
        while (_open.size() > 1 && !Within(folder, _path))
            Leave();
        if (!Within(folder, _path))
            return; // not below the library: never shown
        // Folders are entered on the way down; each holds a comic, so none is empty.
        while (folder.size() != _path.size()) {
            const size_t from = _path.back() == '/' ? _path.size() : _path.size() + 1;
            Enter(folder.substr(0, std::min(folder.find('/', from), folder.size())));
        }
    }
    Held held;
    held.kind = comic.kind;
    held.pages = comic.pages;
    held.rememberedPage = comic.rememberedPage;
    const std::string_view fileName = comic.path.substr(comic.path.find_last_of('/') + 1);
    held.fileName = _heldText.Add(Bytes(fileName));
    if (!comic.shown.empty() && !comic.searched.empty()) {
        // Worked out at an earlier start: copied as they are.
        held.shown = _heldText.Add(Bytes(comic.shown));
        held.folded = _heldText.Add(Bytes(comic.searched));
    } else {
        const QString shown =
            LibraryShownName::Of(NativePath::Decode(QByteArray(fileName.data(), qsizetype(fileName.size()))), _utf8);
        const QString about = LibraryCheck::About(comic);
        const QString searched = (about.isEmpty() ? shown : shown + QLatin1Char('\n') + about).toCaseFolded();
        held.shown = _heldText.AddUtf8(shown);
        held.folded = _heldText.AddUtf8(searched);
        const QByteArrayView shownBytes = _heldText.View(held.shown);
        const QByteArrayView foldedBytes = _heldText.View(held.folded);
        _toStore.push_back(Velloran::ShownComic{std::string(comic.path), comic.modified, comic.infoModified,
                                                std::string(shownBytes.data(), size_t(shownBytes.size())),
                                                std::string(foldedBytes.data(), size_t(foldedBytes.size()))});
    }
    _held.push_back(held);
}

void LibraryIndexRows::Enter(std::string_view path) {
    _batch->AddFolder(_open.back().node, Bytes(path));
    _open.push_back(Open{path.size(), _nextNode, _held.size(), _heldText.size()});
    _path.assign(path);
    Added();
}

void LibraryIndexRows::Leave() {
    const Open folder = _open.back();
    const QByteArrayView path(_path.data(), qsizetype(folder.length));
    for (size_t i = folder.firstHeld; i < _held.size(); ++i) {
        const Held& held = _held[i];
        LibraryNode& node = _batch->AddComic(folder.node, path, _heldText.View(held.fileName),
                                             _heldText.View(held.shown), _heldText.View(held.folded));
        node.comicType = std::uint8_t(held.kind);
        node.rememberedPage = held.rememberedPage;
        node.pageCount = held.pages;
        ++_comics;
        Added();
    }
    _held.resize(folder.firstHeld);
    _heldText.Truncate(folder.heldText);
    _open.pop_back();
    if (!_open.empty())
        _path.resize(_open.back().length);
}

void LibraryIndexRows::Added() {
    ++_nextNode;
    // The clock is read now and then: it costs about as much as a row.
    if (_batch->nodes.size() >= BatchEntries || (_nextNode % 64 == 0 && _sinceFlush.elapsed() >= BatchMilliseconds))
        Flush();
}

void LibraryIndexRows::NewBatch() {
    _batch = std::make_shared<LibraryScanBatch>();
    _batch->firstNode = _nextNode;
    _batch->nodes.reserve(BatchEntries);
    _batch->folded.reserve(BatchEntries);
    _batch->text.reserve(BatchEntries * 48);
    _sinceFlush.start();
}

void LibraryIndexRows::Flush() {
    if (_batch->nodes.empty() || _scan->promise.isCanceled())
        return;
    _batch->comicsSoFar = _comics;
    _scan->promise.addResult(std::exchange(_batch, nullptr));
    NewBatch();
}

void LibraryIndexRows::Finish() {
    while (!_open.empty() && !_scan->promise.isCanceled())
        Leave();
    Flush();
    _scan->promise.finish();
    // After the tree has it all: the next start reads what was worked out here.
    if (!_scan->promise.isCanceled())
        LibraryScanBuilder::StoreShown(std::exchange(_toStore, {}));
}
