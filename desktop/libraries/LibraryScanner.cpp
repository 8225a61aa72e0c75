#include "libraries/LibraryScanner.h"

#include "ComicFile.h"
#include "reading/ComicMemory.h"
#include "ComicUtilities.h"
#include "libraries/LibraryTreeItem.h"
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
};

// One step of the walk in listing order: entering a folder, before anything
// below it, or leaving it with its own comics, after its subfolders.
struct WalkStep {
    bool enter = false;
    QString name; // entering: the folder's file name
    QString path; // entering: the folder's path
    std::vector<Listed> comics;
};

class Builder;

// One scan: its promise, and the builder the building worker feeds chunk by chunk.
struct ScanState {
    QPromise<LibraryScanBatchPointer> promise;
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
            Scan(AT_FDCWD, QFile::encodeName(path), path, canonical, ancestors);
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
            if (comicType == Velloran::ComicFile::ComicFileTypeZip || comicType == Velloran::ComicFile::ComicFileTypeRar)
                comics.push_back({QFile::decodeName(name), comicType, isLink});
        } else if (isDir) {
            folders.push_back({QFile::decodeName(name), 0, isLink});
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
            Scan(folder, QFile::encodeName(child.name), path, childCanonical, ancestors);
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

// Turns the listing into tree items, names cleaned and case-folded and reading
// state looked up, and reports them in batches.
class Builder {
public:
    explicit Builder(QPromise<LibraryScanBatchPointer>& promise)
        : _promise(promise), _pages(ComicMemory::ReadAllPages()) {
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
    };

    // The shown name: the name without its last suffix (a folder Vol.1 gives Vol), cleaned.
    QString PrettyName(const QString& fileName) {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        const QStringView stem = QStringView(fileName).left(dot < 0 ? fileName.size() : dot);
        // Most names are plain ASCII: copied into a buffer kept for the whole walk,
        // they cost no conversion and no allocation before the cleaner.
        _utf8.clear();
        for (const QChar c : stem) {
            if (c.unicode() >= 0x80) {
                _utf8 = stem.toUtf8().toStdString();
                break;
            }
            _utf8.push_back(char(c.unicode()));
        }
        const std::string pretty = Velloran::ComicUtilities::GetPrettyComicName(_utf8);
        return QString::fromUtf8(pretty.data(), qsizetype(pretty.size()));
    }

    void Enter(WalkStep& step) {
        _pending.push_back(PendingFolder{std::move(step.name), std::move(step.path), nullptr, _pending.empty()});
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
            LibraryTreeItem* parent = _pending.back().item;
            QString name = PrettyName(file.name);
            auto* item = new LibraryTreeItem(LibraryTreeItem::Kind::Comic, std::move(name), folderPath,
                                             std::move(file.name), file.comicType);
            if (anyRemembered)
                item->SetReading(_pages.PageOf(item->Path()).value_or(-1), 0);
            _batch->comics.push_back(LibraryScanComic{item, parent, item->Name().toCaseFolded()});
            ++_comics;
            Add(parent, item);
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
            folder.item = new LibraryTreeItem(LibraryTreeItem::Kind::Folder, PrettyName(folder.fileName), folder.path);
            LibraryTreeItem* parent = _pending[i - 1].item;
            _batch->folders.emplace_back(folder.item, parent);
            Add(parent, folder.item);
        }
    }

    void Add(LibraryTreeItem* parent, LibraryTreeItem* item) {
        auto group = _groupOf.find(parent);
        if (group == _groupOf.end()) {
            group = _groupOf.insert(parent, _batch->groups.size());
            _batch->groups.push_back(LibraryScanGroup{parent, {}});
        }
        _batch->groups[*group].children.append(item);
        if (++_entries >= BatchEntries || _sinceFlush.elapsed() >= BatchMilliseconds)
            Flush();
    }

    void NewBatch() {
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
    const ComicMemory::RememberedPages _pages;
    std::shared_ptr<LibraryScanBatch> _batch;
    QHash<LibraryTreeItem*, size_t> _groupOf;
    std::vector<PendingFolder> _pending;
    QElapsedTimer _sinceFlush;
    std::string _utf8;
    size_t _entries = 0;
    long _comics = 0;
};

void Build(const std::shared_ptr<ScanState>& scan, std::vector<WalkStep> steps, bool last) {
    BuildingPool()->start([scan, steps = std::move(steps), last]() mutable {
        if (!scan->builder)
            scan->builder = std::make_unique<Builder>(scan->promise);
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
    scan->promise.start();
    QFuture<LibraryScanBatchPointer> future = scan->promise.future();
    Pool()->start([scan, folder] { Lister(scan).Run(folder); });
    return future;
}

void LibraryScanner::SetFolderHook(std::function<void(const QString& folder)> hook) {
    QMutexLocker lock(&hookMutex);
    folderHook = std::move(hook);
}
