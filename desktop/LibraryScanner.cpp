#include "LibraryScanner.h"

#include "ComicFile.h"
#include "ComicMemory.h"
#include "ComicUtilities.h"
#include "LibraryTreeItem.h"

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
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <dirent.h>
#include <sys/stat.h>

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

// Carries the steps from the listing thread to the building thread.
class StepQueue {
public:
    void Push(std::vector<WalkStep>& steps) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            std::move(steps.begin(), steps.end(), std::back_inserter(_steps));
        }
        steps.clear();
        _ready.notify_one();
    }

    void Finish() {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _finished = true;
        }
        _ready.notify_one();
    }

    // Waits for steps; false once the listing is finished and every step taken.
    bool Take(std::vector<WalkStep>& steps) {
        std::unique_lock<std::mutex> lock(_mutex);
        _ready.wait(lock, [this] { return !_steps.empty() || _finished; });
        if (_steps.empty())
            return false;
        steps.swap(_steps);
        return true;
    }

    void Stop() { _stopped = true; }
    bool Stopped() const { return _stopped; }

private:
    std::mutex _mutex;
    std::condition_variable _ready;
    std::vector<WalkStep> _steps;
    bool _finished = false;
    std::atomic<bool> _stopped{false};
};

// Lists the folders depth first, the way the panel shows them: no hidden
// entries, subfolders before comics, each sorted by name, links that lead back
// to a folder being listed left out.
class Lister {
public:
    explicit Lister(StepQueue& queue) : _queue(queue) {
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
            Scan(path, canonical, ancestors);
        }
        _queue.Push(_steps);
        _queue.Finish();
    }

private:
    void Emit(WalkStep step) {
        _steps.push_back(std::move(step));
        if (_steps.size() >= StepsPerHandOver)
            _queue.Push(_steps);
    }

    // The entry types come with the listing, so only links and unknown types cost a stat.
    static bool List(const QString& folder, std::vector<Listed>& folders, std::vector<Listed>& comics) {
        const QByteArray native = QFile::encodeName(folder);
        DIR* dir = opendir(native.constData());
        if (!dir)
            return false;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            bool isDir = entry->d_type == DT_DIR;
            bool isFile = entry->d_type == DT_REG;
            bool isLink = entry->d_type == DT_LNK;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                const QByteArray full = native + '/' + entry->d_name;
                struct stat target;
                if (stat(full.constData(), &target) != 0)
                    continue;
                isDir = S_ISDIR(target.st_mode);
                isFile = S_ISREG(target.st_mode);
                if (entry->d_type == DT_UNKNOWN) {
                    struct stat self;
                    isLink = lstat(full.constData(), &self) == 0 && S_ISLNK(self.st_mode);
                }
            }
            if (isFile) {
                const char* dot = std::strrchr(entry->d_name, '.');
                const int comicType = Velloran::ComicFile::ClassifyFileExtension(dot ? dot + 1 : "");
                if (comicType == Velloran::ComicFile::ComicFileTypeZip || comicType == Velloran::ComicFile::ComicFileTypeRar)
                    comics.push_back({QFile::decodeName(entry->d_name), comicType, isLink});
            } else if (isDir) {
                folders.push_back({QFile::decodeName(entry->d_name), 0, isLink});
            }
        }
        closedir(dir);
        const auto byName = [](const Listed& a, const Listed& b) { return a.name < b.name; };
        std::sort(folders.begin(), folders.end(), byName);
        std::sort(comics.begin(), comics.end(), byName);
        return true;
    }

    // Every folder entered is left again, also one that vanished or cannot be read:
    // it lists nothing and so never shows.
    void Scan(const QString& directory, const QString& canonical, QSet<QString>& ancestors) {
        if (_hook)
            _hook(directory);
        std::vector<Listed> folders, comics;
        if (_queue.Stopped() || !List(directory, folders, comics)) {
            Emit(WalkStep{});
            return;
        }
        const QString prefix = directory.endsWith('/') ? directory : directory + '/';
        const QString canonicalPrefix = canonical.endsWith('/') ? canonical : canonical + '/';
        for (const Listed& folder : folders) {
            if (_queue.Stopped())
                break;
            const QString path = prefix + folder.name;
            // Only a link can lead back to a folder being listed; resolving just
            // links keeps the walk from paying a full path resolution per folder.
            const QString childCanonical = folder.link ? QFileInfo(path).canonicalFilePath() : canonicalPrefix + folder.name;
            if (childCanonical.isEmpty() || ancestors.contains(childCanonical))
                continue;
            Emit(WalkStep{true, folder.name, path, {}});
            ancestors.insert(childCanonical);
            Scan(path, childCanonical, ancestors);
            ancestors.remove(childCanonical);
        }
        Emit(WalkStep{false, QString(), QString(), std::move(comics)});
    }

    StepQueue& _queue;
    std::function<void(const QString&)> _hook;
    std::vector<WalkStep> _steps;
};

// Turns the listing into tree items, names cleaned and case-folded and reading
// state looked up, and reports them in batches.
class Builder {
public:
    explicit Builder(QPromise<LibraryScanBatchPointer>& promise)
        : _promise(promise), _pages(ComicMemory::ReadAllPages()) {
        NewBatch();
    }

    void Run(StepQueue& queue) {
        std::vector<WalkStep> steps;
        while (queue.Take(steps)) {
            for (WalkStep& step : steps) {
                if (_promise.isCanceled()) {
                    queue.Stop();
                    return;
                }
                if (step.enter)
                    Enter(step);
                else
                    Leave(step);
            }
            steps.clear();
        }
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
    static QString PrettyName(const QString& fileName) {
        const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
        const std::string pretty = Velloran::ComicUtilities::GetPrettyComicName(
            QStringView(fileName).left(dot < 0 ? fileName.size() : dot).toUtf8().toStdString());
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
    size_t _entries = 0;
    long _comics = 0;
};

} // namespace

LibraryScanBatch::~LibraryScanBatch() {
    if (adopted.load())
        return;
    for (const LibraryScanGroup& group : groups)
        qDeleteAll(group.children);
}

QThreadPool* LibraryScanner::Pool() {
    // One scan at a time, away from the shared pool that page loading uses; owned by
    // the application so that at exit it only waits for a walk already cancelled.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool(QCoreApplication::instance());
        created->setMaxThreadCount(1);
        return created;
    }();
    return pool;
}

QFuture<LibraryScanBatchPointer> LibraryScanner::Start(const QString& folder) {
    return QtConcurrent::run(Pool(), [folder](QPromise<LibraryScanBatchPointer>& promise) {
        // Listing a folder waits on the disk and building its items on the processor,
        // so the two run side by side; the builder never returns before the lister.
        StepQueue queue;
        std::thread listing([&queue, folder] { Lister(queue).Run(folder); });
        Builder(promise).Run(queue);
        queue.Stop();
        listing.join();
    });
}

void LibraryScanner::SetFolderHook(std::function<void(const QString& folder)> hook) {
    QMutexLocker lock(&hookMutex);
    folderHook = std::move(hook);
}
