#include "libraries/LibraryIndexRows.h"

#include "LibraryIndex.h"
#include "common/NativePath.h"
#include "common/WorkerPool.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryScanBuilder.h"
#include "libraries/LibraryShownName.h"

#include <QElapsedTimer>
#include <QThreadPool>

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// As many rows as the window adds between two frames, and often enough that the
// tree moves while a large library is read.
constexpr size_t BatchEntries = 512;
constexpr qint64 BatchMilliseconds = 100;
// Steps handed to the worker at once.
constexpr size_t StepsPerHandOver = 64;

// One thread: the chunks of a scan are built in order without any thread waiting.
QThreadPool* BuildingPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

// `folder` is `path` or lies below it.
bool Within(const std::string& folder, const std::string& path) {
    if (folder.compare(0, path.size(), path) != 0)
        return false;
    return folder.size() == path.size() || path.back() == '/' || folder[path.size()] == '/';
}

QString Decoded(const std::string& bytes, size_t from = 0) {
    return NativePath::Decode(QByteArray::fromRawData(bytes.data() + from, qsizetype(bytes.size() - from)));
}

} // namespace

// Turns the steps into rows, on the building worker.
class LibraryIndexRows::Builder {
public:
    Builder(std::shared_ptr<LibraryScanState> scan, const QString& root) : _scan(std::move(scan)) {
        _open.push_back(Open{root, 0});
        NewBatch();
    }

    void Take(std::vector<Step>& steps, bool last) {
        for (Step& step : steps) {
            if (Canceled())
                break;
            if (step.enter)
                Enter(step);
            else
                Leave(step);
        }
        if (!last)
            return;
        Flush();
        _scan->promise.finish();
        // After the tree has it all: the next start reads what was worked out here.
        if (!Canceled())
            LibraryScanBuilder::StoreShown(std::exchange(_toStore, {}));
    }

private:
    struct Open {
        QString path;
        std::int32_t node = 0;
    };

    bool Canceled() const { return _scan->promise.isCanceled(); }

    void Enter(const Step& step) {
        LibraryNode node;
        node.name = LibraryShownName::Of(Decoded(step.name), _utf8);
        node.folder = Decoded(step.path);
        node.parent = _open.back().node;
        node.kind = LibraryNode::Kind::Folder;
        _open.push_back(Open{node.folder, _nextNode});
        Add(std::move(node));
    }

    void Leave(Step& step) {
        if (_open.empty())
            return;
        const Open folder = _open.back();
        _open.pop_back();
        std::vector<LibraryNode> nodes(step.comics.size());
        for (size_t i = 0; i < step.comics.size(); ++i) {
            const Velloran::IndexedComic& comic = step.comics[i];
            LibraryNode& node = nodes[i];
            node.fileName = Decoded(comic.path, comic.path.find_last_of('/') + 1);
            node.folder = folder.path;
            node.parent = folder.node;
            node.kind = LibraryNode::Kind::Comic;
            node.comicType = std::uint8_t(comic.kind);
            node.rememberedPage = comic.rememberedPage;
            node.pageCount = comic.pages;
        }
        // Comics by file name, as a walk lists them.
        std::vector<size_t> order(nodes.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return nodes[a].fileName < nodes[b].fileName; });
        for (const size_t i : order) {
            Velloran::IndexedComic& comic = step.comics[i];
            LibraryNode& node = nodes[i];
            if (!comic.shown.empty() && !comic.searched.empty()) {
                // Worked out at an earlier start: nothing to clean or fold again.
                node.name = QString::fromUtf8(comic.shown.data(), qsizetype(comic.shown.size()));
                _batch->folded.push_back_utf8(QByteArrayView(comic.searched.data(), qsizetype(comic.searched.size())));
            } else {
                node.name = LibraryShownName::Of(node.fileName, _utf8);
                const QString about = LibraryCheck::About(comic);
                const QString searched =
                    (about.isEmpty() ? node.name : node.name + QLatin1Char('\n') + about).toCaseFolded();
                _toStore.push_back(Velloran::ShownComic{std::move(comic.path), comic.modified, comic.infoModified,
                                                        node.name.toStdString(), searched.toStdString()});
                _batch->folded.push_back(searched);
            }
            ++_comics;
            Add(std::move(node));
        }
    }

    void Add(LibraryNode node) {
        _batch->nodes.push_back(std::move(node));
        ++_nextNode;
        if (_batch->nodes.size() >= BatchEntries || _sinceFlush.elapsed() >= BatchMilliseconds)
            Flush();
    }

    void NewBatch() {
        _batch = std::make_shared<LibraryScanBatch>();
        _batch->firstNode = _nextNode;
        _batch->nodes.reserve(BatchEntries);
        _sinceFlush.start();
    }

    void Flush() {
        if (_batch->nodes.empty() || Canceled())
            return;
        _batch->comicsSoFar = _comics;
        _scan->promise.addResult(std::exchange(_batch, nullptr));
        NewBatch();
    }

    std::shared_ptr<LibraryScanState> _scan;
    std::vector<Open> _open;
    LibraryScanBatchPointer _batch;
    QElapsedTimer _sinceFlush;
    std::vector<Velloran::ShownComic> _toStore;
    std::string _utf8;
    std::int32_t _nextNode = 1;
    long _comics = 0;
};

LibraryIndexRows::LibraryIndexRows(std::shared_ptr<LibraryScanState> scan, const QString& root, const std::string& key)
    : _scan(std::move(scan)), _builder(std::make_shared<Builder>(_scan, root)) {
    _open.push_back(key);
    _comics.emplace_back();
}

LibraryIndexRows::~LibraryIndexRows() = default;

void LibraryIndexRows::Add(Velloran::IndexedComic&& comic) {
    const std::string& folder = comic.folder;
    while (_open.size() > 1 && !Within(folder, _open.back()))
        Leave();
    if (!Within(folder, _open.back()))
        return; // not below the library: never shown
    // Folders are entered on the way down; each holds a comic, so none is empty.
    while (folder.size() != _open.back().size()) {
        const std::string& parent = _open.back();
        const size_t from = parent.back() == '/' ? parent.size() : parent.size() + 1;
        const size_t end = std::min(folder.find('/', from), folder.size());
        Step step{true, folder.substr(from, end - from), folder.substr(0, end), {}};
        _open.push_back(step.path);
        _comics.emplace_back();
        Emit(std::move(step));
    }
    _comics.back().push_back(std::move(comic));
}

void LibraryIndexRows::Leave() {
    Step step{false, {}, {}, std::move(_comics.back())};
    _comics.pop_back();
    _open.pop_back();
    Emit(std::move(step));
}

void LibraryIndexRows::Emit(Step step) {
    _steps.push_back(std::move(step));
    if (_steps.size() >= StepsPerHandOver)
        Hand(false);
}

void LibraryIndexRows::Hand(bool last) {
    BuildingPool()->start([builder = _builder, steps = std::exchange(_steps, {}), last]() mutable {
        builder->Take(steps, last);
    });
}

void LibraryIndexRows::Finish() {
    while (!_open.empty())
        Leave();
    Hand(true);
}
