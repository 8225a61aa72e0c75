#include "libraries/LibraryScanner.h"

#include "ComicFile.h"
#include "reading/ComicMemory.h"
#include "ComicUtilities.h"
#include "LibraryIndex.h"
#include "NaturalOrder.h"
#include "libraries/LibraryCheck.h"
#include "libraries/LibraryTreeItem.h"
#include "common/NativePath.h"
#include "common/DesktopLogging.h"
#include "common/WorkerPool.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPromise>
#include <QSet>
#include <QStringList>
#include <QtDebug>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex hookMutex;
std::function<void(const QString&)> folderHook;

// Batches small enough for the interface thread to add between two frames, and
// frequent enough that the tree and the count move while a slow disk is walked.
constexpr size_t BatchEntries = 512;
constexpr qint64 BatchMilliseconds = 100;
// Steps the listing thread hands over at once: waking the other thread per folder
// would cost more than listing it.
constexpr size_t StepsPerHandOver = 64;

struct Listed {
    QString name;
    int comicType = 0;
    bool link = false;
    QString about{};  // what ComicInfo.xml says, for the search; empty when nothing
    QString folder{}; // the comic's own folder when it is listed under a series
    // From the index: how far it was read. A walk leaves them unknown.
    bool fromIndex = false;
    int rememberedPage = -1;
    int pages = 0;
};

// One step of the walk in listing order: entering a folder, before anything
// below it, or leaving it with its own comics, after its subfolders.
struct WalkStep {
    bool enter = false;
    QString name; // entering: the folder's file name
    QString path; // entering: the folder's path
    std::vector<Listed> comics;
    bool literalName = false; // entering: a series or volume, shown as named
};

class Builder;

// One scan: its promise, and the builder the building worker feeds chunk by chunk.
struct ScanState {
    QPromise<LibraryScanBatchPointer> promise;
    // Set before the first chunk when the folder is walked: reading state then comes
    // from the page memory, read once.
    std::atomic<bool> walking{false};
    std::unique_ptr<Builder> builder; // made on the building worker with the first chunk
};

// Builds on a pool of one worker, so the chunks of a scan are built in listing order
// without any thread waiting for another.
QThreadPool* BuildingPool() {
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

void Build(const std::shared_ptr<ScanState>& scan, std::vector<WalkStep> steps, bool last);

// Lists the folders depth first, the way the panel shows them: no hidden
// entries, subfolders before comics, each sorted by name, links that lead back
// to a folder being listed left out.
class Lister {
public:
    explicit Lister(std::shared_ptr<ScanState> scan) : _scan(std::move(scan)) {
        QMutexLocker lock(&hookMutex);
        _hook = folderHook;
    }

    void Run(const QString& folder) {
        const QFileInfo root(folder);
        const QString canonical = root.canonicalFilePath();
        if (root.isDir() && !canonical.isEmpty()) {
            QSet<QString> ancestors{canonical};
            const QString path = QDir::cleanPath(folder);
            Emit(WalkStep{true, QString(), path, {}});
            Scan(AT_FDCWD, NativePath::Encode(path), path, canonical, ancestors);
        }
        Build(_scan, std::exchange(_steps, {}), true);
    }

private:
    void Emit(WalkStep step) {
        _steps.push_back(std::move(step));
        if (_steps.size() >= StepsPerHandOver)
            Build(_scan, std::exchange(_steps, {}), false);
    }

    // Reads a folder's entries straight into a buffer kept for the whole walk: the
    // entry types come with them, so only links and unknown types cost a stat.
    bool List(int folder, std::vector<Listed>& folders, std::vector<Listed>& comics) {
        _buffer.resize(64 * 1024);
        for (;;) {
            const ssize_t read = getdents64(folder, _buffer.data(), _buffer.size());
            if (read < 0)
                return false;
            if (read == 0)
                break;
            for (ssize_t offset = 0; offset < read;) {
                const auto* entry = reinterpret_cast<const dirent64*>(_buffer.data() + offset);
                offset += entry->d_reclen;
                Classify(folder, entry->d_name, entry->d_type, folders, comics);
            }
        }
        const auto byName = [](const Listed& a, const Listed& b) { return a.name < b.name; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(comics.begin(), comics.end(), byName);
        return true;
    }

    static void Classify(int folder, const char* name, unsigned char type, std::vector<Listed>& folders,
                         std::vector<Listed>& comics) {
        if (name[0] == '.')
            return;
        bool isDir = type == DT_DIR;
        bool isFile = type == DT_REG;
        bool isLink = type == DT_LNK;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            struct stat target;
            if (fstatat(folder, name, &target, 0) != 0)
                return;
            isDir = S_ISDIR(target.st_mode);
            isFile = S_ISREG(target.st_mode);
            if (type == DT_UNKNOWN) {
                struct stat self;
                isLink = fstatat(folder, name, &self, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(self.st_mode);
            }
        }
        if (isFile) {
            const char* dot = std::strrchr(name, '.');
            const int comicType = Velloran::ComicFile::ClassifyFileExtension(dot ? dot + 1 : "");
            // Every kind the reader opens is listed: ZIP, RAR, 7z, tar and PDF.
            if (comicType != Velloran::ComicFile::ComicFileTypeUnknown)
                comics.push_back({NativePath::Decode(QByteArray::fromRawData(name, qsizetype(std::strlen(name)))), comicType, isLink});
        } else if (isDir) {
            folders.push_back({NativePath::Decode(QByteArray::fromRawData(name, qsizetype(std::strlen(name)))), 0, isLink});
        }
    }

    // Every folder entered is left again, also one that vanished or cannot be read:
    // it lists nothing and so never shows. Folders are opened relative to their
    // parent, which spares the system a walk of the whole path for each.
    void Scan(int parent, const QByteArray& nativeName, const QString& directory, const QString& canonical,
              QSet<QString>& ancestors) {
        if (_hook)
            _hook(directory);
        std::vector<Listed> folders, comics;
        const int folder = Stopped() ? -1 : openat(parent, nativeName.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0 || !List(folder, folders, comics)) {
            if (folder >= 0)
                close(folder);
            Emit(WalkStep{});
            return;
        }
        const QString prefix = directory.endsWith('/') ? directory : directory + '/';
        const QString canonicalPrefix = canonical.endsWith('/') ? canonical : canonical + '/';
        for (const Listed& child : folders) {
            if (Stopped())
                break;
            const QString path = prefix + child.name;
            // Only a link can lead back to a folder being listed; resolving just
            // links keeps the walk from paying a full path resolution per folder.
            const QString childCanonical = child.link ? QFileInfo(path).canonicalFilePath() : canonicalPrefix + child.name;
            if (childCanonical.isEmpty() || ancestors.contains(childCanonical))
                continue;
            Emit(WalkStep{true, child.name, path, {}});
            ancestors.insert(childCanonical);
            Scan(folder, NativePath::Encode(child.name), path, childCanonical, ancestors);
            ancestors.remove(childCanonical);
        }
        close(folder);
        Emit(WalkStep{false, QString(), QString(), std::move(comics)});
    }

    bool Stopped() const { return _scan->promise.isCanceled(); }

    std::shared_ptr<ScanState> _scan;
    std::function<void(const QString&)> _hook;
    std::vector<WalkStep> _steps;
    std::vector<char> _buffer;
};

// Replays the index in the order the walk lists the folders, so the tree from the
// index is the tree a walk would build, and the builder serves both.
class IndexReplay {
public:
    IndexReplay(std::shared_ptr<ScanState> scan, bool bySeries) : _scan(std::move(scan)), _bySeries(bySeries) {}

    // False when the index holds nothing for the library: it has never been read.
    bool Run(const QString& folder) {
        const QString root = QDir::cleanPath(folder);
        const std::string key = LibraryCheck::Key(folder);
        Velloran::LibraryIndex index(QFile::encodeName(LibraryCheck::IndexFile()).toStdString(),
                                     [](const std::string& line) {
                                         qCWarning(libraryLog).noquote() << QString::fromStdString(line);
                                     });
        if (!index.HasLibrary(key))
            return false;
        Emit(WalkStep{true, QString(), root, {}});
        if (_bySeries) {
            std::vector<Velloran::IndexedComic> comics = index.Comics(key);
            BySeries(root, comics);
        } else {
            // The rows come in depth-first order and are handed on as they come, so the
            // items of the first folders are built while the rest is still read.
            _open.push_back(OpenFolder{key, {}});
            index.EachComicInTreeOrder(key, [this](Velloran::IndexedComic&& comic) {
                if (_scan->promise.isCanceled())
                    return false;
                Place(comic);
                return true;
            });
            while (!_open.empty())
                LeaveFolder();
        }
        Build(_scan, std::exchange(_steps, {}), true);
        return true;
    }

private:
    // Series, then volume, then the comics by number in natural order; comics
    // without a series follow, directly under the library.
    void BySeries(const QString& root, const std::vector<Velloran::IndexedComic>& comics) {
        std::vector<const Velloran::IndexedComic*> order;
        for (const Velloran::IndexedComic& comic : comics)
            order.push_back(&comic);
        using Velloran::NaturalOrder;
        std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
            if (a->series.empty() != b->series.empty())
                return b->series.empty();
            if (const int series = NaturalOrder::Compare(a->series, b->series))
                return series < 0;
            if (const int volume = NaturalOrder::Compare(a->volume, b->volume))
                return volume < 0;
            if (const int number = NaturalOrder::Compare(a->number, b->number))
                return number < 0;
            return NaturalOrder::Less(FileName(a->path), FileName(b->path));
        });
        std::vector<Listed> loose;
        for (size_t i = 0; i < order.size();) {
            const Velloran::IndexedComic& first = *order[i];
            if (first.series.empty()) {
                for (; i < order.size(); ++i)
                    loose.push_back(FromIndex(*order[i], true));
                break;
            }
            const QString series = QString::fromStdString(first.series);
            const QString seriesPath = root + QStringLiteral("/\x1fseries/") + series;
            Emit(WalkStep{true, series, seriesPath, {}, true});
            // A folder's own comics come when it is left: those without a volume
            // close the series, after its volumes.
            std::vector<Listed> direct;
            while (i < order.size() && order[i]->series == first.series) {
                const std::string volume = order[i]->volume;
                std::vector<Listed> issues;
                for (; i < order.size() && order[i]->series == first.series && order[i]->volume == volume; ++i)
                    issues.push_back(FromIndex(*order[i], true));
                if (volume.empty()) {
                    direct = std::move(issues);
                    continue;
                }
                const QString name = QString::fromStdString(volume);
                Emit(WalkStep{true, name, seriesPath + QLatin1Char('/') + name, {}, true});
                Emit(WalkStep{false, QString(), QString(), std::move(issues)});
            }
            Emit(WalkStep{false, QString(), QString(), std::move(direct)});
        }
        Emit(WalkStep{false, QString(), QString(), std::move(loose)});
    }

    static std::string FileName(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }
    // `ownFolder`: grouped by series, so the comic names the folder it lies in.
    static Listed FromIndex(const Velloran::IndexedComic& comic, bool ownFolder) {
        Listed listed{Decoded(FileName(comic.path)), comic.kind, false, LibraryCheck::About(comic),
                      ownFolder ? Decoded(comic.folder) : QString()};
        listed.fromIndex = true;
        listed.rememberedPage = comic.rememberedPage;
        listed.pages = comic.pages;
        return listed;
    }
    static QString Decoded(const std::string& bytes) { return NativePath::Decode(bytes); }

    // A folder's own comics are held until it is left, after its subfolders, as a walk
    // lists them; folders holding no comic of their own are entered on the way down.
    void Place(const Velloran::IndexedComic& comic) {
        const std::string& folder = comic.folder;
        while (_open.size() > 1 && !Within(folder, _open.back().path))
            LeaveFolder();
        if (!Within(folder, _open.back().path))
            return; // not below the library: never shown
        while (folder.size() != _open.back().path.size()) {
            const std::string& parent = _open.back().path;
            const size_t from = parent.back() == '/' ? parent.size() : parent.size() + 1;
            const size_t end = std::min(folder.find('/', from), folder.size());
            std::string path = folder.substr(0, end);
            Emit(WalkStep{true, Decoded(folder.substr(from, end - from)), Decoded(path), {}});
            _open.push_back(OpenFolder{std::move(path), {}});
        }
        _open.back().comics.push_back(FromIndex(comic, false));
    }

    void LeaveFolder() {
        std::vector<Listed> comics = std::move(_open.back().comics);
        _open.pop_back();
        std::sort(comics.begin(), comics.end(), [](const Listed& a, const Listed& b) { return a.name < b.name; });
        Emit(WalkStep{false, QString(), QString(), std::move(comics)});
    }

    // `folder` is `path` or lies below it.
    static bool Within(const std::string& folder, const std::string& path) {
        if (folder.compare(0, path.size(), path) != 0)
            return false;
        return folder.size() == path.size() || path.back() == '/' || folder[path.size()] == '/';
    }

    void Emit(WalkStep step) {
        _steps.push_back(std::move(step));
        if (_steps.size() >= StepsPerHandOver)
            Build(_scan, std::exchange(_steps, {}), false);
    }

    std::shared_ptr<ScanState> _scan;
    bool _bySeries = false;
    struct OpenFolder {
        std::string path;
        std::vector<Listed> comics;
    };
    std::vector<OpenFolder> _open;
    std::vector<WalkStep> _steps;
};

// Turns the listing into tree items, names cleaned and case-folded and reading
// state looked up, and reports them in batches.
class Builder {
public:
    explicit Builder(QPromise<LibraryScanBatchPointer>& promise, bool walking) : _promise(promise) {
        // The index holds the reading state of the comics it replays; only a walk of a
        // library it has never seen looks the pages up in the page memory.
        if (walking)
            _pages = ComicMemory::ReadAllPages();
        NewBatch();
    }

    // Builds one chunk of the listing; the last chunk also sends what is left.
    void Take(std::vector<WalkStep>& steps, bool last) {
        for (WalkStep& step : steps) {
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

private:
    struct PendingFolder {
        QString fileName;
        QString path;
        LibraryTreeItem* item = nullptr; // once reported; the root stays nullptr
        bool reported = false;
        bool literalName = false;
        int batch = -1; // the batch it was reported in
    };

    QString PrettyName(const QString& fileName) { return LibraryScanner::ShownName(fileName, _utf8); }

    void Enter(WalkStep& step) {
        _pending.push_back(
            PendingFolder{std::move(step.name), std::move(step.path), nullptr, _pending.empty(), step.literalName});
    }

    void Leave(WalkStep& step) {
        if (_pending.empty())
            return;
        const QString& folderPath = _pending.back().path;
        const bool anyRemembered = !_pages.byPath.isEmpty() || !_pages.byLegacyKey.isEmpty();
        for (size_t i = 0; i < step.comics.size(); ++i) {
            if (i % 256 == 255 && _promise.isCanceled())
                return;
            Listed& file = step.comics[i];
            ReportPendingFolders();
            PendingFolder& folder = _pending.back();
            LibraryTreeItem* parent = folder.item;
            QString name = PrettyName(file.name);
            auto* item = new LibraryTreeItem(LibraryTreeItem::Kind::Comic, std::move(name),
                                             file.folder.isEmpty() ? folderPath : file.folder,
                                             std::move(file.name), file.comicType);
            if (file.fromIndex)
                item->SetReading(file.rememberedPage, file.pages);
            else if (anyRemembered)
                item->SetReading(_pages.PageOf(item->Path()).value_or(-1), 0);
            QString searched = file.about.isEmpty() ? item->Name() : item->Name() + QLatin1Char('\n') + file.about;
            _batch->comics.push_back(LibraryScanComic{item, parent, searched.toCaseFolded()});
            ++_comics;
            Add(folder, item);
        }
        _pending.pop_back();
    }

    // A folder is reported with its first comic, so empty folders never reach the tree.
    void ReportPendingFolders() {
        for (size_t i = 1; i < _pending.size(); ++i) {
            PendingFolder& folder = _pending[i];
            if (folder.reported)
                continue;
            folder.reported = true;
            folder.item = new LibraryTreeItem(LibraryTreeItem::Kind::Folder,
                                              folder.literalName ? folder.fileName : PrettyName(folder.fileName),
                                              folder.path);
            folder.batch = _batchNumber;
            _batch->folders.emplace_back(folder.item, _pending[i - 1].item);
            Add(_pending[i - 1], folder.item);
        }
    }

    // A folder made for this batch is still this thread's alone, out of any tree: its
    // children join it here, and the window attaches only what goes under folders it
    // has already, a handful of insertions per batch instead of one per folder.
    void Add(PendingFolder& parentFolder, LibraryTreeItem* item) {
        LibraryTreeItem* parent = parentFolder.item;
        if (parent && parentFolder.batch == _batchNumber) {
            parent->addChild(item);
        } else {
            auto group = _groupOf.find(parent);
            if (group == _groupOf.end()) {
                group = _groupOf.insert(parent, _batch->groups.size());
                _batch->groups.push_back(LibraryScanGroup{parent, {}});
            }
            _batch->groups[*group].children.append(item);
        }
        if (++_entries >= BatchEntries || _sinceFlush.elapsed() >= BatchMilliseconds)
            Flush();
    }

    void NewBatch() {
        ++_batchNumber;
        _batch = std::make_shared<LibraryScanBatch>();
        _batch->comics.reserve(BatchEntries);
        _groupOf.clear();
        _entries = 0;
        _sinceFlush.start();
    }

    void Flush() {
        if (_entries == 0 || _promise.isCanceled())
            return;
        _batch->comicsSoFar = _comics;
        _promise.addResult(LibraryScanBatchPointer(std::move(_batch)));
        NewBatch();
    }

    QPromise<LibraryScanBatchPointer>& _promise;
    ComicMemory::RememberedPages _pages;
    std::shared_ptr<LibraryScanBatch> _batch;
    QHash<LibraryTreeItem*, size_t> _groupOf;
    std::vector<PendingFolder> _pending;
    QElapsedTimer _sinceFlush;
    std::string _utf8;
    size_t _entries = 0;
    long _comics = 0;
    int _batchNumber = 0;
};

void Build(const std::shared_ptr<ScanState>& scan, std::vector<WalkStep> steps, bool last) {
    BuildingPool()->start([scan, steps = std::move(steps), last]() mutable {
        if (!scan->builder)
            scan->builder = std::make_unique<Builder>(scan->promise, scan->walking.load());
        scan->builder->Take(steps, last);
        if (last)
            scan->promise.finish();
    });
}

} // namespace

LibraryScanBatch::~LibraryScanBatch() {
    if (attached)
        return;
    for (const LibraryScanGroup& group : groups)
        qDeleteAll(group.children);
}

QThreadPool* LibraryScanner::Pool() {
    // One walk at a time, away from the pool that page loading uses.
    static QThreadPool* pool = WorkerPool::Create(1);
    return pool;
}

QFuture<LibraryScanBatchPointer> LibraryScanner::Start(const QString& folder) {
    // Listing a folder waits on the disk and building its items on the processor, so
    // the two run side by side: the listing worker hands chunks to the building one.
    auto scan = std::make_shared<ScanState>();
    scan->walking = true;
    scan->promise.start();
    QFuture<LibraryScanBatchPointer> future = scan->promise.future();
    Pool()->start([scan, folder] { Lister(scan).Run(folder); });
    return future;
}

QFuture<LibraryScanBatchPointer> LibraryScanner::StartFromIndex(const QString& folder,
                                                                std::shared_ptr<std::atomic<bool>> walked, bool bySeries) {
    auto scan = std::make_shared<ScanState>();
    scan->promise.start();
    QFuture<LibraryScanBatchPointer> future = scan->promise.future();
    Pool()->start([scan, folder, walked, bySeries] {
        if (IndexReplay(scan, bySeries).Run(folder))
            return;
        walked->store(true);
        scan->walking = true;
        Lister(scan).Run(folder);
    });
    return future;
}

QString LibraryScanner::ShownName(const QString& fileName, std::string& buffer) {
    // A folder Vol.1 shows as Vol.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QStringView stem = QStringView(fileName).left(dot < 0 ? fileName.size() : dot);
    // Most names are plain ASCII: copied into a buffer kept for the whole walk,
    // they cost no conversion and no allocation before the cleaner.
    buffer.clear();
    for (const QChar c : stem) {
        if (c.unicode() >= 0x80) {
            buffer = stem.toUtf8().toStdString();
            break;
        }
        buffer.push_back(char(c.unicode()));
    }
    const std::string pretty = Velloran::ComicUtilities::GetPrettyComicName(buffer);
    return QString::fromUtf8(pretty.data(), qsizetype(pretty.size()));
}

std::function<void(const QString& folder)> LibraryScanner::FolderHook() {
    QMutexLocker lock(&hookMutex);
    return folderHook;
}

void LibraryScanner::SetFolderHook(std::function<void(const QString& folder)> hook) {
    QMutexLocker lock(&hookMutex);
    folderHook = std::move(hook);
}
